/*
 * Serves emulated adapter ports through the same Backend and Channel interfaces the D2XX layer
 * calls. Ports enter a process-wide registry; the backend lists the plugged-in ones, and open()
 * finds one by its key, asks it to accept the host and wraps it in a channel. From then on every
 * channel call first checks that the port is still the one it opened, then forwards to it or
 * answers from values kept in the channel. The registry's mutex guards the port and channel lists,
 * and removing a port also cuts the channels that point at it.
 */
#include "platform/d2xx/d2xx_virtual.h"

#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace sonavix {

// --- default behaviour of a port --------------------------------------------------------------

VirtualPort::VirtualPort() = default;
VirtualPort::~VirtualPort() = default;

// These defaults accept the setting and drop it, so a port overrides only what it models.
FT_STATUS VirtualPort::set_bit_mode(std::uint8_t, std::uint8_t) { return FT_OK; }
FT_STATUS VirtualPort::set_baud(std::uint32_t) { return FT_OK; }
FT_STATUS VirtualPort::set_data_characteristics(std::uint8_t, std::uint8_t, std::uint8_t) { return FT_OK; }
FT_STATUS VirtualPort::set_flow_control(std::uint16_t) { return FT_OK; }
FT_STATUS VirtualPort::set_rts(bool) { return FT_OK; }
FT_STATUS VirtualPort::set_dtr(bool) { return FT_OK; }
FT_STATUS VirtualPort::set_break(bool) { return FT_OK; }
// No status bit is set unless a port overrides this.
std::uint32_t VirtualPort::modem_status() { return 0; }
FT_STATUS VirtualPort::reset_device() { return FT_OK; }
FT_STATUS VirtualPort::cycle_port() { return FT_OK; }

namespace {

class VirtualChannel;

// Holds plain pointers and owns neither side: a channel enters and leaves in its constructor and
// destructor, a port through register and unregister. Take m before touching either list.
struct Registry {
    std::mutex m;
    std::vector<VirtualPort*> ports;
    std::vector<VirtualChannel*> channels; // open channels, to detach them from a leaving port
};

// Never destroyed: ports and channels may leave it during static destruction.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Builds the key from the object's address, so two ports with equal serials still get different
// keys. enumerate() hands it out and open() compares it, so both must use this function.
std::string port_key(const VirtualPort* p)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "virtual:%p", static_cast<const void*>(p));
    return buf;
}

constexpr std::uint32_t virtual_driver_version = 0x00010000;

class VirtualChannel final : public d2xx_detail::Channel {
public:
    // Remembers the plug count at open; live() compares against it later. The channel adds itself
    // to the registry so that unregister_virtual_port() can reach it.
    explicit VirtualChannel(VirtualPort* p) : port_(p), plug_(p->plug_count())
    {
        auto& r = registry();
        std::lock_guard lk(r.m);
        r.channels.push_back(this);
    }

    ~VirtualChannel() override
    {
        // host_close() runs only on a port that is still live, and before the lock is taken: the
        // mutex is not recursive, so a port that unregisters itself from host_close() would
        // deadlock under it.
        if (VirtualPort* p = live())
            p->host_close();
        auto& r = registry();
        std::lock_guard lk(r.m);
        r.channels.erase(std::remove(r.channels.begin(), r.channels.end(), this), r.channels.end());
    }

    // Called with the registry lock held when the port leaves. From then on live() returns null
    // and the channel's calls give FT_IO_ERROR.
    void detach() { port_ = nullptr; }
    VirtualPort* port() const { return port_; }

    // Waits until n bytes have arrived or the time-out ends, then takes what is there. A short
    // read is still FT_OK, with the count in got. For example, with n = 10, a 5 ms limit and a
    // clock at 1000 us, the deadline is 6000; if 4 bytes are present and no more are due, it
    // sleeps to 6000 and returns 4.
    FT_STATUS read(std::uint8_t* dst, std::uint32_t n, std::uint32_t* got) override
    {
        *got = 0;
        auto& clk = active_clock();
        // A time-out of 0 means no limit, hence the largest deadline. The milliseconds are widened
        // before the multiplication, as a 32-bit product would wrap above 4,294,967 ms.
        const std::int64_t deadline = read_ms_ == 0 ? std::numeric_limits<std::int64_t>::max()
                                                    : clk.now_us() + std::int64_t{read_ms_} * 1000;
        for (;;) {
            // Checked again on every pass, because the port can be unplugged or unregistered while
            // the clock sleeps.
            VirtualPort* p = live();
            if (!p)
                return FT_IO_ERROR;
            std::uint32_t avail = p->rx_available();
            const std::int64_t now = clk.now_us();
            if (avail >= n || now >= deadline) {
                *got = p->rx_take(dst, std::min(avail, n));
                return FT_OK;
            }
            const std::int64_t next = p->rx_next_us();
            if (next < 0 && read_ms_ == 0) { // nothing on its way and no limit: a real read would hang
                *got = p->rx_take(dst, std::min(avail, n));
                return FT_OK;
            }
            // Sleeps to the next arrival but never past the deadline; with nothing due, straight
            // to the deadline.
            std::int64_t wake = next < 0 ? deadline : std::min(next, deadline);
            // At least 1 us, so the clock moves on even if the port names a time that has already
            // passed; otherwise a manual clock would leave this loop spinning.
            clk.sleep_us(std::max<std::int64_t>(wake - now, 1));
        }
    }

    // The count is zeroed first, so a dead port reports no bytes written along with FT_IO_ERROR.
    FT_STATUS write(const std::uint8_t* src, std::uint32_t n, std::uint32_t* written) override
    {
        *written = 0;
        VirtualPort* p = live();
        if (!p)
            return FT_IO_ERROR;
        return p->write(src, n, written);
    }

    FT_STATUS queue_status(std::uint32_t* rx) override
    {
        VirtualPort* p = live();
        if (!p)
            return FT_IO_ERROR;
        *rx = p->rx_available();
        return FT_OK;
    }

    FT_STATUS purge(std::uint32_t mask) override
    {
        VirtualPort* p = live();
        if (!p)
            return FT_IO_ERROR;
        p->purge(mask);
        return FT_OK;
    }

    // The limits belong to the handle, not the port: a new handle starts at 0, which read() treats
    // as no limit.
    FT_STATUS set_timeouts(std::uint32_t read_ms, std::uint32_t write_ms) override
    {
        return on_port([&](VirtualPort&) {
            read_ms_ = read_ms;
            write_ms_ = write_ms;
            return FT_OK;
        });
    }
    FT_STATUS set_usb_parameters(std::uint32_t, std::uint32_t) override
    {
        return on_port([](VirtualPort&) { return FT_OK; });
    }
    // Kept only for get_latency() to give back; it does not delay read().
    FT_STATUS set_latency(std::uint8_t ms) override
    {
        return on_port([&](VirtualPort&) {
            latency_ = ms;
            return FT_OK;
        });
    }
    FT_STATUS get_latency(std::uint8_t* ms) override
    {
        return on_port([&](VirtualPort&) {
            *ms = latency_;
            return FT_OK;
        });
    }
    FT_STATUS set_bit_mode(std::uint8_t mask, std::uint8_t mode) override
    {
        return on_port([&](VirtualPort& p) { return p.set_bit_mode(mask, mode); });
    }
    FT_STATUS stop_in_task() override { return on_port([](VirtualPort&) { return FT_OK; }); }
    FT_STATUS restart_in_task() override { return on_port([](VirtualPort&) { return FT_OK; }); }

    FT_STATUS set_baud(std::uint32_t baud) override
    {
        return on_port([&](VirtualPort& p) { return p.set_baud(baud); });
    }
    FT_STATUS set_divisor(std::uint16_t divisor) override
    {
        // The chip's base clock of 3 MHz divided by the divisor.
        if (divisor == 0)
            return on_port([](VirtualPort&) { return FT_INVALID_PARAMETER; });
        // Integer division drops the fraction: divisor 26 gives 115384 baud.
        return on_port([&](VirtualPort& p) { return p.set_baud(3000000u / divisor); });
    }
    FT_STATUS set_data_characteristics(std::uint8_t bits, std::uint8_t stop, std::uint8_t parity) override
    {
        return on_port([&](VirtualPort& p) { return p.set_data_characteristics(bits, stop, parity); });
    }
    // Only the mode reaches the port; the two flow-control characters are dropped.
    FT_STATUS set_flow_control(std::uint16_t mask, std::uint8_t, std::uint8_t) override
    {
        return on_port([&](VirtualPort& p) { return p.set_flow_control(mask); });
    }
    FT_STATUS set_rts(bool on) override { return on_port([&](VirtualPort& p) { return p.set_rts(on); }); }
    FT_STATUS set_dtr(bool on) override { return on_port([&](VirtualPort& p) { return p.set_dtr(on); }); }
    FT_STATUS set_break(bool on) override { return on_port([&](VirtualPort& p) { return p.set_break(on); }); }
    FT_STATUS modem_status(std::uint32_t* status) override
    {
        return on_port([&](VirtualPort& p) {
            *status = p.modem_status();
            return FT_OK;
        });
    }
    FT_STATUS set_chars(std::uint8_t, bool, std::uint8_t, bool) override
    {
        return on_port([](VirtualPort&) { return FT_OK; });
    }

    FT_STATUS reset_device() override { return on_port([](VirtualPort& p) { return p.reset_device(); }); }
    // Both resets become the port's cycle_port(). If the port counts that as a new plug-in, this
    // handle fails from then on and the host must open again.
    FT_STATUS reset_port() override { return on_port([](VirtualPort& p) { return p.cycle_port(); }); }
    FT_STATUS cycle_port() override { return on_port([](VirtualPort& p) { return p.cycle_port(); }); }
    FT_STATUS driver_version(std::uint32_t* version) override
    {
        return on_port([&](VirtualPort&) {
            *version = virtual_driver_version;
            return FT_OK;
        });
    }

    FT_STATUS ee_read(FT_PROGRAM_DATA* d) override
    {
        return on_port([&](VirtualPort& p) {
            // The id packs the vendor in the upper 16 bits and the product in the lower: the
            // default 0x04036010 splits into 0x0403 and 0x6010.
            d->VendorId = static_cast<std::uint16_t>(p.device_id() >> 16);
            d->ProductId = static_cast<std::uint16_t>(p.device_id() & 0xFFFF);
            d2xx_detail::copy_text(d->Manufacturer, 64, "virtual");
            d2xx_detail::copy_text(d->ManufacturerId, 16, "VI");
            d2xx_detail::copy_text(d->Description, 64, p.description());
            d2xx_detail::copy_text(d->SerialNumber, 16, p.serial());
            d->MaxPower = 100;
            return FT_OK;
        });
    }
    FT_STATUS ee_program(const FT_PROGRAM_DATA*) override
    {
        // The identity of an emulated adapter is fixed by its model.
        return on_port([](VirtualPort&) { return FT_EEPROM_WRITE_FAILED; });
    }
    FT_STATUS ee_read_word(std::uint32_t address, std::uint16_t* value) override
    {
        return on_port([&](VirtualPort& p) {
            // Addresses count words, not bytes: with 128 words, 127 is the last valid one.
            if (address >= p.eeprom.size())
                return FT_INVALID_PARAMETER;
            *value = p.eeprom[address];
            return FT_OK;
        });
    }
    FT_STATUS ee_write_word(std::uint32_t address, std::uint16_t value) override
    {
        return on_port([&](VirtualPort& p) {
            if (address >= p.eeprom.size())
                return FT_INVALID_PARAMETER;
            p.eeprom[address] = value;
            return FT_OK;
        });
    }
    FT_STATUS ee_erase() override
    {
        return on_port([](VirtualPort& p) {
            // Clears the word image only; user_area is separate storage and keeps its bytes.
            p.eeprom.fill(0xFFFF);
            return FT_OK;
        });
    }
    FT_STATUS ee_ua_size(std::uint32_t* size) override
    {
        return on_port([&](VirtualPort& p) {
            *size = static_cast<std::uint32_t>(p.user_area.size());
            return FT_OK;
        });
    }
    FT_STATUS ee_ua_read(std::uint8_t* data, std::uint32_t capacity, std::uint32_t* read) override
    {
        return on_port([&](VirtualPort& p) {
            // Copies the smaller of the buffer and the area: with 64 bytes stored, a capacity of
            // 100 reads 64 and a capacity of 10 reads 10.
            auto n = std::min<std::size_t>(capacity, p.user_area.size());
            std::memcpy(data, p.user_area.data(), n);
            *read = static_cast<std::uint32_t>(n);
            return FT_OK;
        });
    }
    FT_STATUS ee_ua_write(const std::uint8_t* data, std::uint32_t size) override
    {
        return on_port([&](VirtualPort& p) {
            // Too much data is refused whole, before anything is copied. A shorter write replaces
            // the start and leaves the rest as it was.
            if (size > p.user_area.size())
                return FT_INVALID_PARAMETER;
            std::memcpy(p.user_area.data(), data, size);
            return FT_OK;
        });
    }

private:
    // The port, unless it left the registry or was unplugged since the open.
    VirtualPort* live() const
    {
        // The null test must come first, since a detached channel has no port to ask. The count
        // catches a replug: a handle opened at count 3 stays dead at count 4, although the port is
        // present again.
        return (port_ && port_->present() && port_->plug_count() == plug_) ? port_ : nullptr;
    }

    // Runs op only on a live port, so the dead-handle answer is the same everywhere and comes
    // before any parameter check inside op.
    template <typename Op>
    FT_STATUS on_port(Op op)
    {
        VirtualPort* p = live();
        return p ? op(*p) : FT_IO_ERROR;
    }

    VirtualPort* port_;
    std::uint64_t plug_;
    std::uint32_t read_ms_ = 0;
    std::uint32_t write_ms_ = 0;
    std::uint8_t latency_ = 16;
};

class VirtualBackend final : public d2xx_detail::Backend {
public:
    std::vector<d2xx_detail::DeviceEntry> enumerate() override
    {
        std::vector<d2xx_detail::DeviceEntry> out;
        // Walks a copy of the list, so the registry lock is not held while the ports' own methods
        // run.
        for (VirtualPort* p : virtual_ports()) {
            if (!p->present())
                continue;
            d2xx_detail::DeviceEntry e;
            e.serial = p->serial();
            e.description = p->description();
            e.type = p->device_type();
            e.id = p->device_id();
            e.location = p->location();
            e.key = port_key(p);
            out.push_back(std::move(e));
        }
        return out;
    }

    FT_STATUS open(const d2xx_detail::DeviceEntry& e, std::unique_ptr<d2xx_detail::Channel>* out,
                   std::string* detail) override
    {
        for (VirtualPort* p : virtual_ports()) {
            if (port_key(p) != e.key)
                continue;
            if (!p->present())
                return FT_DEVICE_NOT_FOUND;
            // The port must accept before a channel exists: a refused open passes on its status,
            // leaves out untouched and causes no host_close().
            FT_STATUS st = p->host_open(detail);
            if (st != FT_OK)
                return st;
            *out = std::make_unique<VirtualChannel>(p);
            return FT_OK;
        }
        return FT_DEVICE_NOT_FOUND;
    }

    std::uint32_t library_version() override { return virtual_driver_version; }
};

} // namespace

void register_virtual_port(VirtualPort* port)
{
    if (!port)
        return;
    auto& r = registry();
    std::lock_guard lk(r.m);
    // A port registered twice is still listed once, at its first place.
    if (std::find(r.ports.begin(), r.ports.end(), port) == r.ports.end())
        r.ports.push_back(port);
}

// Removes the port and detaches its channels under one lock. Channels keep a raw pointer, so this
// must run before the port is destroyed. The detached channels stay registered until their owners
// delete them.
void unregister_virtual_port(VirtualPort* port)
{
    auto& r = registry();
    std::lock_guard lk(r.m);
    r.ports.erase(std::remove(r.ports.begin(), r.ports.end(), port), r.ports.end());
    for (VirtualChannel* c : r.channels)
        if (c->port() == port)
            c->detach();
}

// Returns a copy taken under the lock, so callers can loop without holding it; the pointers are
// still not owned.
std::vector<VirtualPort*> virtual_ports()
{
    auto& r = registry();
    std::lock_guard lk(r.m);
    return r.ports;
}

namespace d2xx_detail {
std::unique_ptr<Backend> make_virtual_backend() { return std::make_unique<VirtualBackend>(); }
} // namespace d2xx_detail

} // namespace sonavix
