// Back end over libftdi1: one list entry per channel of a multi-channel chip, a reader thread per
// open channel that keeps the chip drained, and reads that wait on what the thread collected.
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx_backend.h"

#include <ftdi.h>
#include <libusb.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>

namespace sonavix::d2xx_detail {

namespace {

// The test runs before each USB read, so the buffer can pass 64 MiB by up to one read's worth of
// data.
constexpr std::size_t rx_limit = 64u << 20; // beyond this the thread stops reading: the chip holds off
// Limits each bulk transfer of the reader thread. That thread holds usb_m_ during the transfer, so
// this also keeps control calls and the destructor from waiting long for the lock.
constexpr int usb_read_timeout_ms = 100;

// Packs the libftdi1 version one byte per part below the major number: 1.5.0 gives 0x00010500.
std::uint32_t version_word()
{
    const ftdi_version_info v = ftdi_get_library_version();
    return (static_cast<std::uint32_t>(v.major) << 16) | (static_cast<std::uint32_t>(v.minor) << 8) |
           static_cast<std::uint32_t>(v.micro);
}

struct ChipKind {
    std::uint32_t type;
    int channels;
};

// Maps the release number in the USB device descriptor to the list type and channel count. The
// count decides how many entries add_entries makes; an unlisted release still gets one channel, so
// it can be listed and opened.
ChipKind chip_of(std::uint16_t bcd_device)
{
    switch (bcd_device) {
    case 0x0200: return {FT_DEVICE_BM, 1};
    case 0x0400: return {FT_DEVICE_BM, 1};
    case 0x0500: return {FT_DEVICE_2232C, 2};
    case 0x0600: return {FT_DEVICE_232R, 1};
    case 0x0700: return {FT_DEVICE_2232H, 2};
    case 0x0800: return {FT_DEVICE_4232H, 4};
    case 0x0900: return {FT_DEVICE_232H, 1};
    case 0x1000: return {FT_DEVICE_X_SERIES, 1};
    default: return {FT_DEVICE_UNKNOWN, 1};
    }
}

// Strips the end only; leading blanks stay part of the text.
std::string trim_line(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Reads the first line only. False means the file could not be opened, and *out is then untouched;
// an empty file counts as success with an empty string.
bool read_sysfs(const std::string& path, std::string* out)
{
    std::ifstream f(path);
    if (!f)
        return false;
    std::string line;
    std::getline(f, line);
    *out = trim_line(line);
    return true;
}

// "1-2.4": bus, then the port path, as sysfs names the device.
std::string sysfs_name(libusb_device* dev)
{
    std::uint8_t ports[8];
    // On an error n is negative and the loop does not run, which leaves the bus number alone as
    // the name.
    const int n = libusb_get_port_numbers(dev, ports, 8);
    std::string name = std::to_string(libusb_get_bus_number(dev));
    for (int i = 0; i < n; ++i)
        name += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return name;
}

// Bus 1, address 7 gives /dev/bus/usb/001/007. The address changes when the adapter is plugged in
// again, so entry keys use sysfs_name instead.
std::string device_node(libusb_device* dev)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(dev),
                  libusb_get_device_address(dev));
    return buf;
}

// Why the current user cannot open the node, or empty.
std::string access_problem(const std::string& node)
{
    // Failures other than EACCES, such as a missing node, also return empty: the real open then
    // reports them.
    if (::access(node.c_str(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    // The combined test does not say which right is missing, so each is tested alone to name it in
    // the text.
    const bool r = ::access(node.c_str(), R_OK) == 0;
    const bool w = ::access(node.c_str(), W_OK) == 0;
    std::string missing = (!r && !w) ? "read and write" : (!r ? "read" : "write");
    return "no permission to open " + node + ": " + missing +
           " access is missing (install the udev rule for the adapters and plug the adapter in again)";
}

// Indexed by the zero-based channel; chip_of gives at most four channels, so the index stays
// within the letters.
const char channel_letter[] = "ABCD";

// Two threads meet here: the caller's and the reader. usb_m_ guards the libftdi context, rx_m_ the
// collected bytes and the stop and pause flags. When both are needed, usb_m_ is taken first, as in
// purge; the reader never holds the two together. Keep that order, or the threads can deadlock.
class FtdiChannel final : public Channel {
public:
    // Takes ownership of a context that is already open; the destructor closes and frees it.
    explicit FtdiChannel(ftdi_context* ctx) : ctx_(ctx)
    {
        ctx_->usb_read_timeout = usb_read_timeout_ms;
        ftdi_read_data_get_chunksize(ctx_, &chunk_);
        // Started in the body, not in the initializer list: reader_ is declared before the mutexes
        // and the queue, and the thread must not run before those exist.
        reader_ = std::thread([this] { reader_loop(); });
    }

    ~FtdiChannel() override
    {
        {
            // Set under rx_m_ so that the reader cannot miss the change between testing its
            // condition and going to sleep.
            std::lock_guard lk(rx_m_);
            stop_ = true;
        }
        rx_cv_.notify_all();
        // The reader must be finished before the context is closed, since it may still be inside
        // ftdi_read_data.
        reader_.join();
        {
            std::lock_guard g(usb_m_);
            // Puts the chip back in its default mode, so the next program to open it does not find
            // a FIFO or bit-bang mode still set.
            ftdi_set_bitmode(ctx_, 0, BITMODE_RESET);
            ftdi_usb_close(ctx_); // releases the interface; the kernel driver comes back
        }
        ftdi_free(ctx_);
    }

    // Never touches USB: it waits for the reader thread to collect n bytes, then takes what is
    // there. A time-out is not an error: asking for 100 bytes when 30 arrived in time returns
    // FT_OK with *got = 30.
    FT_STATUS read(std::uint8_t* dst, std::uint32_t n, std::uint32_t* got) override
    {
        *got = 0;
        auto& clk = active_clock();
        // In microseconds of the active clock: a time-out of 50 ms ends at now + 50000. Zero gives
        // a deadline that is never reached, so only enough data or a lost device ends the wait.
        const std::int64_t deadline =
            read_ms_ == 0 ? std::numeric_limits<std::int64_t>::max() : clk.now_us() + std::int64_t{read_ms_} * 1000;
        std::unique_lock lk(rx_m_);
        while (buffered_ < n && !lost_) {
            const std::int64_t now = clk.now_us();
            if (now >= deadline)
                break;
            // Sleeps at most 1 ms at a time, because the deadline is counted on active_clock(),
            // which need not run in step with the condition variable's own clock.
            rx_cv_.wait_for(lk, std::chrono::microseconds(std::min<std::int64_t>(deadline - now, 1000)));
        }
        *got = take_locked(dst, n);
        lk.unlock();
        rx_cv_.notify_all(); // room for the reader again
        // Bytes collected before the device was lost are still delivered with FT_OK; the error
        // appears once nothing is left to hand out.
        return (lost_ && *got == 0) ? FT_IO_ERROR : FT_OK;
    }

    // Works without usb_m_, so a write does not wait for the reader's transfer to end;
    // ftdi_write_data leaves libftdi's read buffer alone.
    FT_STATUS write(const std::uint8_t* src, std::uint32_t n, std::uint32_t* written) override
    {
        *written = 0;
        if (lost_)
            return FT_IO_ERROR;
        if (n == 0)
            return FT_OK;
        const int r = ftdi_write_data(ctx_, src, static_cast<int>(n));
        if (r < 0)
            return FT_IO_ERROR;
        *written = static_cast<std::uint32_t>(r);
        return FT_OK;
    }

    FT_STATUS queue_status(std::uint32_t* rx) override
    {
        std::lock_guard lk(rx_m_);
        // As in read(), a lost device is reported only after its last bytes have been taken.
        if (lost_ && buffered_ == 0)
            return FT_IO_ERROR;
        *rx = static_cast<std::uint32_t>(std::min<std::size_t>(buffered_, 0xFFFFFFFFu));
        return FT_OK;
    }

    // A receive purge has two places to empty: the chip together with libftdi's own read buffer,
    // and the queue filled by the reader. usb_m_ is held throughout, so the reader cannot start
    // another USB read between the two steps.
    FT_STATUS purge(std::uint32_t mask) override
    {
        std::lock_guard g(usb_m_);
        if (mask & FT_PURGE_RX) {
            if (ftdi_tciflush(ctx_) < 0)
                return FT_IO_ERROR;
            std::lock_guard lk(rx_m_);
            chunks_.clear();
            buffered_ = 0;
            front_offset_ = 0;
        }
        if ((mask & FT_PURGE_TX) && ftdi_tcoflush(ctx_) < 0)
            return FT_IO_ERROR;
        return FT_OK;
    }

    FT_STATUS set_timeouts(std::uint32_t read_ms, std::uint32_t write_ms) override
    {
        // Used by read() from its next call on. The reader's own USB time-out stays at
        // usb_read_timeout_ms.
        read_ms_ = read_ms;
        ctx_->usb_write_timeout = static_cast<int>(write_ms); // 0: no limit, as libusb counts it
        return FT_OK;
    }

    // A size of 0 leaves that direction unchanged. Setting the read size reallocates libftdi's
    // read buffer, so the reader must be kept out by usb_m_.
    FT_STATUS set_usb_parameters(std::uint32_t in_size, std::uint32_t out_size) override
    {
        std::lock_guard g(usb_m_);
        if (in_size != 0 && ftdi_read_data_set_chunksize(ctx_, in_size) < 0)
            return FT_IO_ERROR;
        if (out_size != 0 && ftdi_write_data_set_chunksize(ctx_, out_size) < 0)
            return FT_IO_ERROR;
        // Asks for the size in force instead of keeping in_size, since libftdi may cap the
        // request.
        ftdi_read_data_get_chunksize(ctx_, &chunk_);
        return FT_OK;
    }

    // libftdi refuses a latency of 0, which comes back as FT_IO_ERROR.
    FT_STATUS set_latency(std::uint8_t ms) override { return ctl([&] { return ftdi_set_latency_timer(ctx_, ms); }); }
    FT_STATUS get_latency(std::uint8_t* ms) override
    {
        return ctl([&] { return ftdi_get_latency_timer(ctx_, ms); });
    }
    FT_STATUS set_bit_mode(std::uint8_t mask, std::uint8_t mode) override
    {
        return ctl([&] { return ftdi_set_bitmode(ctx_, mask, mode); });
    }
    // Takes effect at the reader's next pass: a USB read already running can still add its data
    // after this returns. While paused, read() is served from the queue alone.
    FT_STATUS stop_in_task() override
    {
        std::lock_guard lk(rx_m_);
        paused_ = true;
        return FT_OK;
    }
    FT_STATUS restart_in_task() override
    {
        {
            std::lock_guard lk(rx_m_);
            paused_ = false;
        }
        rx_cv_.notify_all();
        return FT_OK;
    }

    FT_STATUS set_baud(std::uint32_t baud) override
    {
        // libftdi takes the rate as an int, so a larger value would turn negative in the cast.
        if (baud > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return FT_INVALID_BAUD_RATE;
        std::lock_guard g(usb_m_);
        const int r = ftdi_set_baudrate(ctx_, static_cast<int>(baud));
        // libftdi returns -1 for a rate it cannot produce; other negative values are USB failures.
        if (r == -1)
            return FT_INVALID_BAUD_RATE;
        return r < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS set_divisor(std::uint16_t divisor) override
    {
        // The vendor request that sets the baud-rate divisor directly.
        return ctl([&] {
            // The index field selects the channel on a multi-channel chip.
            return libusb_control_transfer(ctx_->usb_dev, FTDI_DEVICE_OUT_REQTYPE, SIO_SET_BAUDRATE_REQUEST, divisor,
                                           static_cast<std::uint16_t>(ctx_->index), nullptr, 0,
                                           ctx_->usb_write_timeout);
        });
    }

    FT_STATUS set_data_characteristics(std::uint8_t bits, std::uint8_t stop, std::uint8_t parity) override
    {
        // Any value but 7 means 8 data bits, and any stop value but 2 means one stop bit. The
        // settings are stored because apply_line sends them again whenever the break state
        // changes.
        bits_ = bits == 7 ? BITS_7 : BITS_8;
        stop_bits_ = stop == 2 ? STOP_BIT_2 : STOP_BIT_1;
        // The cast works because libftdi numbers its parities in the same order: none 0, odd 1,
        // even 2, mark 3, space 4.
        parity_ = static_cast<ftdi_parity_type>(parity);
        return apply_line();
    }

    FT_STATUS set_flow_control(std::uint16_t mask, std::uint8_t xon, std::uint8_t xoff) override
    {
        if (mask == FT_FLOW_XON_XOFF)
            return ctl([&] { return ftdi_setflowctrl_xonxoff(ctx_, xon, xoff); });
        // The hardware flow-control masks have the values libftdi expects, 0x0100 for RTS/CTS and
        // 0x0200 for DTR/DSR, and pass through unchanged.
        return ctl([&] { return ftdi_setflowctrl(ctx_, mask); });
    }

    FT_STATUS set_rts(bool on) override { return ctl([&] { return ftdi_setrts(ctx_, on ? 1 : 0); }); }
    FT_STATUS set_dtr(bool on) override { return ctl([&] { return ftdi_setdtr(ctx_, on ? 1 : 0); }); }
    FT_STATUS set_break(bool on) override
    {
        // Break has no request of its own in libftdi; it travels with the line format.
        break_ = on;
        return apply_line();
    }

    FT_STATUS modem_status(std::uint32_t* status) override
    {
        // libftdi puts the modem status in the low byte and the line status in the high byte, the
        // layout of the FT_MODEM_ bits. On failure *status is not written.
        unsigned short s = 0;
        FT_STATUS st = ctl([&] { return ftdi_poll_modem_status(ctx_, &s); });
        if (st == FT_OK)
            *status = s;
        return st;
    }

    // Sends two separate requests: if the second fails, the event character is already in force.
    FT_STATUS set_chars(std::uint8_t event_char, bool event_on, std::uint8_t error_char, bool error_on) override
    {
        FT_STATUS st = ctl([&] { return ftdi_set_event_char(ctx_, event_char, event_on ? 1 : 0); });
        if (st != FT_OK)
            return st;
        return ctl([&] { return ftdi_set_error_char(ctx_, error_char, error_on ? 1 : 0); });
    }

    FT_STATUS reset_device() override
    {
        FT_STATUS st = ctl([&] { return ftdi_usb_reset(ctx_); });
        // The queue is emptied even when the reset failed. ctl has released usb_m_ by now, so the
        // two locks are not nested here.
        std::lock_guard lk(rx_m_);
        chunks_.clear();
        buffered_ = 0;
        front_offset_ = 0;
        return st;
    }

    FT_STATUS reset_port() override { return cycle_port(); }

    // The reset reaches the whole USB device, so the other channels of the same chip are disturbed
    // as well.
    FT_STATUS cycle_port() override
    {
        FT_STATUS st = ctl([&] {
            const int r = libusb_reset_device(ctx_->usb_dev);
            return r == LIBUSB_SUCCESS ? 0 : -1;
        });
        std::lock_guard lk(rx_m_);
        chunks_.clear();
        buffered_ = 0;
        front_offset_ = 0;
        return st;
    }

    FT_STATUS driver_version(std::uint32_t* version) override
    {
        *version = version_word();
        return FT_OK;
    }

    // Fetches the image, decodes it inside the context, then copies the fields out; the value
    // calls depend on that order. A value libftdi cannot supply leaves the caller's field as it
    // was. The reader is held off for the whole sequence.
    FT_STATUS ee_read(FT_PROGRAM_DATA* d) override
    {
        std::lock_guard g(usb_m_);
        if (ftdi_read_eeprom(ctx_) < 0)
            return FT_EEPROM_READ_FAILED;
        if (ftdi_eeprom_decode(ctx_, 0) < 0)
            return FT_EEPROM_NOT_PROGRAMMED;
        char manufacturer[64] = {}, product[64] = {}, serial[16] = {};
        ftdi_eeprom_get_strings(ctx_, manufacturer, sizeof manufacturer, product, sizeof product, serial,
                                sizeof serial);
        int v = 0;
        if (ftdi_get_eeprom_value(ctx_, VENDOR_ID, &v) == 0)
            d->VendorId = static_cast<std::uint16_t>(v);
        if (ftdi_get_eeprom_value(ctx_, PRODUCT_ID, &v) == 0)
            d->ProductId = static_cast<std::uint16_t>(v);
        if (ftdi_get_eeprom_value(ctx_, MAX_POWER, &v) == 0)
            d->MaxPower = static_cast<std::uint16_t>(v);
        if (ftdi_get_eeprom_value(ctx_, SELF_POWERED, &v) == 0)
            d->SelfPowered = static_cast<std::uint16_t>(v);
        if (ftdi_get_eeprom_value(ctx_, REMOTE_WAKEUP, &v) == 0)
            d->RemoteWakeup = static_cast<std::uint16_t>(v);
        copy_text(d->Manufacturer, 64, manufacturer);
        // The manufacturer id is the first two characters of the name: "Acme" gives "Ac".
        copy_text(d->ManufacturerId, 16, std::string(manufacturer).substr(0, 2));
        copy_text(d->Description, 64, product);
        copy_text(d->SerialNumber, 16, serial);
        return FT_OK;
    }

    FT_STATUS ee_program(const FT_PROGRAM_DATA* d) override
    {
        std::lock_guard g(usb_m_);
        // Keep whatever the caller does not set: start from the chip's own contents.
        if (ftdi_read_eeprom(ctx_) < 0 || ftdi_eeprom_decode(ctx_, 0) < 0)
            return FT_EEPROM_READ_FAILED;
        // A null string pointer keeps the decoded string. The numeric fields below are always
        // replaced, so the caller must fill them all, for example from ee_read.
        if (ftdi_eeprom_set_strings(ctx_, d->Manufacturer, d->Description, d->SerialNumber) < 0)
            return FT_INVALID_PARAMETER;
        ftdi_set_eeprom_value(ctx_, VENDOR_ID, d->VendorId);
        ftdi_set_eeprom_value(ctx_, PRODUCT_ID, d->ProductId);
        ftdi_set_eeprom_value(ctx_, MAX_POWER, d->MaxPower);
        ftdi_set_eeprom_value(ctx_, SELF_POWERED, d->SelfPowered);
        ftdi_set_eeprom_value(ctx_, REMOTE_WAKEUP, d->RemoteWakeup);
        // Builds the new image in memory, so contents that do not fit are refused before anything
        // is written to the chip.
        if (ftdi_eeprom_build(ctx_) < 0)
            return FT_EEPROM_WRITE_FAILED;
        return ftdi_write_eeprom(ctx_) < 0 ? FT_EEPROM_WRITE_FAILED : FT_OK;
    }

    // The address counts 16-bit words, not bytes; *value is written only on success.
    FT_STATUS ee_read_word(std::uint32_t address, std::uint16_t* value) override
    {
        std::lock_guard g(usb_m_);
        unsigned short v = 0;
        if (ftdi_read_eeprom_location(ctx_, static_cast<int>(address), &v) < 0)
            return FT_EEPROM_READ_FAILED;
        *value = v;
        return FT_OK;
    }

    FT_STATUS ee_write_word(std::uint32_t address, std::uint16_t value) override
    {
        std::lock_guard g(usb_m_);
        return ftdi_write_eeprom_location(ctx_, static_cast<int>(address), value) < 0 ? FT_EEPROM_WRITE_FAILED
                                                                                       : FT_OK;
    }

    FT_STATUS ee_erase() override
    {
        std::lock_guard g(usb_m_);
        return ftdi_erase_eeprom(ctx_) < 0 ? FT_EEPROM_ERASE_FAILED : FT_OK;
    }

    // The user area's place in the EEPROM image is private to libftdi1: only its size is known.
    FT_STATUS ee_ua_size(std::uint32_t* size) override
    {
        std::lock_guard g(usb_m_);
        if (ftdi_read_eeprom(ctx_) < 0 || ftdi_eeprom_decode(ctx_, 0) < 0)
            return FT_EEPROM_READ_FAILED;
        // A successful build returns the number of bytes left over. It is done only for that
        // number; nothing is written to the chip.
        const int free_bytes = ftdi_eeprom_build(ctx_);
        if (free_bytes < 0)
            return FT_EEPROM_READ_FAILED;
        *size = static_cast<std::uint32_t>(free_bytes);
        return FT_OK;
    }
    FT_STATUS ee_ua_read(std::uint8_t*, std::uint32_t, std::uint32_t*) override { return FT_OTHER_ERROR; }
    // Rewrites the whole image, not just the user area: the current contents are decoded first so
    // that the other settings survive.
    FT_STATUS ee_ua_write(const std::uint8_t* data, std::uint32_t size) override
    {
        std::lock_guard g(usb_m_);
        if (ftdi_read_eeprom(ctx_) < 0 || ftdi_eeprom_decode(ctx_, 0) < 0)
            return FT_EEPROM_READ_FAILED;
        if (ftdi_set_eeprom_user_data(ctx_, reinterpret_cast<const char*>(data), static_cast<int>(size)) < 0)
            return FT_INVALID_PARAMETER;
        if (ftdi_eeprom_build(ctx_) < 0)
            return FT_EEPROM_WRITE_FAILED;
        return ftdi_write_eeprom(ctx_) < 0 ? FT_EEPROM_WRITE_FAILED : FT_OK;
    }

private:
    // Common path for control requests: refuses a lost device, holds off the reader, and turns a
    // negative result of f into FT_IO_ERROR. usb_m_ is not recursive, so f must not call a method
    // that locks it.
    template <typename F>
    FT_STATUS ctl(F f)
    {
        if (lost_)
            return FT_IO_ERROR;
        std::lock_guard g(usb_m_);
        return f() < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS apply_line()
    {
        return ctl([&] {
            return ftdi_set_line_property2(ctx_, bits_, stop_bits_, parity_, break_ ? BREAK_ON : BREAK_OFF);
        });
    }

    // The caller must hold rx_m_. With chunks of 5 and 10 bytes and n = 8, it takes 5, drops the
    // first chunk, then takes 3: front_offset_ ends at 3 and buffered_ falls from 15 to 7.
    std::uint32_t take_locked(std::uint8_t* dst, std::uint32_t n)
    {
        std::uint32_t done = 0;
        while (done < n && !chunks_.empty()) {
            auto& front = chunks_.front();
            const std::size_t k = std::min<std::size_t>(n - done, front.size() - front_offset_);
            std::memcpy(dst + done, front.data() + front_offset_, k);
            done += static_cast<std::uint32_t>(k);
            front_offset_ += k;
            buffered_ -= k;
            if (front_offset_ == front.size()) {
                chunks_.pop_front();
                front_offset_ = 0;
            }
        }
        return done;
    }

    // Runs until stop_ is set. Each pass waits for permission to read, does one USB read without
    // rx_m_ so that read() can drain the queue meanwhile, then appends the result.
    void reader_loop()
    {
        std::vector<std::uint8_t> tmp;
        // Failed reads since the last one that brought data; an empty read neither counts nor
        // clears.
        int failures = 0;
        for (;;) {
            {
                std::unique_lock lk(rx_m_);
                rx_cv_.wait_for(lk, std::chrono::milliseconds(20),
                                [&] { return stop_ || (!paused_ && !lost_ && buffered_ < rx_limit); });
                if (stop_)
                    return;
                // The wait can also end by its 20 ms limit with the condition still false, so it
                // is tested again.
                if (paused_ || lost_ || buffered_ >= rx_limit)
                    continue;
            }
            tmp.resize(std::max<unsigned>(chunk_, 64));
            int r;
            {
                std::lock_guard g(usb_m_);
                r = ftdi_read_data(ctx_, tmp.data(), static_cast<int>(tmp.size()));
            }
            if (r > 0) {
                failures = 0;
                {
                    std::lock_guard lk(rx_m_);
                    chunks_.emplace_back(tmp.begin(), tmp.begin() + r);
                    buffered_ += static_cast<std::size_t>(r);
                }
                rx_cv_.notify_all();
            } else if (r < 0) {
                // A device that keeps failing is gone; say so to waiting readers.
                if (++failures >= 10) {
                    {
                        std::lock_guard lk(rx_m_);
                        // Never cleared: from here on control calls and writes fail, and the
                        // channel has to be closed and opened anew.
                        lost_ = true;
                    }
                    rx_cv_.notify_all();
                } else {
                    // A short pause lets a passing fault clear and keeps ten quick failures from
                    // being used up at once.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        }
    }

    ftdi_context* ctx_;
    std::thread reader_;
    std::mutex usb_m_; // libftdi calls that touch its read state
    std::mutex rx_m_;
    // Shared by both directions, data for read() and room or a state change for the reader; hence
    // notify_all, since notify_one could wake the wrong side.
    std::condition_variable rx_cv_;
    // Received data in order of arrival; no chunk is empty, because only reads with r > 0 are
    // stored.
    std::deque<std::vector<std::uint8_t>> chunks_;
    // Bytes of the front chunk already handed out.
    std::size_t front_offset_ = 0;
    // Kept equal to the sum of the chunk sizes minus front_offset_; code that changes one must
    // change the others under the same lock.
    std::size_t buffered_ = 0;
    bool stop_ = false;
    bool paused_ = false;
    // Atomic because write() and ctl() test it without rx_m_.
    std::atomic<bool> lost_{false};
    unsigned chunk_ = 4096;
    std::uint32_t read_ms_ = 0;
    ftdi_bits_type bits_ = BITS_8;
    ftdi_stopbits_type stop_bits_ = STOP_BIT_1;
    ftdi_parity_type parity_ = NONE;
    bool break_ = false;
};

// Finds adapters and opens channels. Its own context serves only for searching and reading
// strings; each open channel gets a separate one, so their settings and buffers do not mix.
class LibftdiBackend final : public Backend {
public:
    LibftdiBackend() : ctx_(ftdi_new()) {}
    ~LibftdiBackend() override
    {
        if (ctx_)
            ftdi_free(ctx_);
    }

    std::vector<DeviceEntry> enumerate() override
    {
        std::vector<DeviceEntry> out;
        if (!ctx_)
            return out; // no USB access at all: no devices
        ftdi_device_list* list = nullptr;
        // Vendor and product 0 make libftdi look for its built-in set of default ids.
        if (ftdi_usb_find_all(ctx_, &list, 0, 0) < 0)
            return out;
        for (ftdi_device_list* p = list; p; p = p->next)
            add_entries(p->dev, &out);
        // Drops the references to the devices, so no libusb_device pointer may be kept past this
        // point; entries carry a text key instead.
        ftdi_list_free(&list);
        return out;
    }

    FT_STATUS open(const DeviceEntry& e, std::unique_ptr<Channel>* out, std::string* detail) override
    {
        if (!ctx_)
            return FT_DEVICE_NOT_FOUND;
        ftdi_device_list* list = nullptr;
        // Searches again because the device pointers of the enumeration are gone. An adapter
        // unplugged since then matches nothing and gives FT_DEVICE_NOT_FOUND.
        if (ftdi_usb_find_all(ctx_, &list, 0, 0) < 0)
            return FT_DEVICE_NOT_FOUND;
        FT_STATUS st = FT_DEVICE_NOT_FOUND;
        for (ftdi_device_list* p = list; p; p = p->next) {
            const std::string base = sysfs_name(p->dev);
            // The colon is part of the comparison, so base "1-2" does not match the key "1-2.4:0",
            // which belongs to a device behind a hub.
            if (e.key.compare(0, base.size() + 1, base + ":") != 0)
                continue;
            // Key "1-2.4:1" has a base of 5 characters, so the digit at position 6 gives channel
            // 1. One digit is enough for at most four channels.
            const int channel = e.key[base.size() + 1] - '0';
            st = open_channel(p->dev, channel, out, detail);
            break;
        }
        ftdi_list_free(&list);
        return st;
    }

    std::uint32_t library_version() override { return version_word(); }

private:
    void add_entries(libusb_device* dev, std::vector<DeviceEntry>* out)
    {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != 0)
            return;
        const ChipKind chip = chip_of(desc.bcdDevice);
        const std::string name = sysfs_name(dev);
        std::string serial, product;
        // sysfs shows the strings without opening the device, so the list works without access.
        const std::string dir = "/sys/bus/usb/devices/" + name + "/";
        // If either file is missing, both strings are requested over USB, which needs access to
        // the device. Should that fail too, whatever sysfs did supply is kept.
        if (!read_sysfs(dir + "product", &product) || !read_sysfs(dir + "serial", &serial)) {
            char m[64] = {}, d[64] = {}, s[64] = {};
            if (ftdi_usb_get_strings2(ctx_, dev, m, sizeof m, d, sizeof d, s, sizeof s) == 0) {
                product = d;
                serial = s;
            }
        }
        // Bus in the upper half, address from bit 4, channel number from 1 in the low four bits:
        // bus 1, address 7, second channel gives 0x00010072. Counting from 1 also keeps the
        // location from being 0, which means unknown.
        const std::uint32_t loc = (std::uint32_t{libusb_get_bus_number(dev)} << 16) |
                                  (std::uint32_t{libusb_get_device_address(dev)} << 4);
        for (int ch = 0; ch < chip.channels; ++ch) {
            DeviceEntry e;
            e.type = chip.type;
            e.id = (std::uint32_t{desc.idVendor} << 16) | desc.idProduct;
            e.location = loc | static_cast<std::uint32_t>(ch + 1);
            e.serial = serial;
            e.description = product;
            // Channels of one chip share its strings, so a letter tells them apart: serial "X12"
            // becomes "X12A" and "X12B", and the description gets " A" or " B". An empty serial
            // stays empty, not a bare letter.
            if (chip.channels > 1) {
                if (!e.serial.empty())
                    e.serial += channel_letter[ch];
                e.description += std::string(" ") + channel_letter[ch];
            }
            e.key = name + ":" + std::to_string(ch);
            out->push_back(std::move(e));
        }
    }

    FT_STATUS open_channel(libusb_device* dev, int channel, std::unique_ptr<Channel>* out, std::string* detail)
    {
        const std::string node = device_node(dev);
        // Tested before opening, because the node and the missing right can be named here, whereas
        // libftdi reports only a general failure.
        if (std::string why = access_problem(node); !why.empty()) {
            *detail = why;
            return FT_DEVICE_NOT_OPENED;
        }
        ftdi_context* c = ftdi_new();
        if (!c)
            return FT_INSUFFICIENT_RESOURCES;
        // libftdi numbers its interfaces in sequence from INTERFACE_A, so the zero-based channel
        // can be added. This must come before the open, which claims the chosen interface.
        ftdi_set_interface(c, static_cast<ftdi_interface>(INTERFACE_A + channel));
        // Only this channel leaves the kernel's serial driver, and only while it is open.
        c->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        // Cleared so that a value left by an earlier call is not taken for the cause of this
        // failure.
        errno = 0;
        const int r = ftdi_usb_open_dev(c, dev);
        if (r < 0) {
            const int err = errno;
            // libftdi returns -5 when it cannot claim the interface.
            if (r == -5)
                *detail = "channel " + std::string(1, channel_letter[channel]) + " of " + node +
                          " is in use by another program";
            else if (err == EACCES || err == EPERM)
                *detail = access_problem(node).empty() ? "no permission to open " + node : access_problem(node);
            else
                *detail = std::string("cannot open ") + node + ": " + ftdi_get_error_string(c);
            // Freed only after the message is built, since the error text is read from this
            // context. On success FtdiChannel takes the context over.
            ftdi_free(c);
            return FT_DEVICE_NOT_OPENED;
        }
        *out = std::make_unique<FtdiChannel>(c);
        return FT_OK;
    }

    // Null when libftdi could not start, which the methods treat as no devices. Opened devices
    // come from its libusb context, so channels must be closed before this backend is destroyed.
    ftdi_context* ctx_;
};

} // namespace

std::unique_ptr<Backend> make_libftdi_backend() { return std::make_unique<LibftdiBackend>(); }

} // namespace sonavix::d2xx_detail
