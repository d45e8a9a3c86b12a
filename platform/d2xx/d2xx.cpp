/*
 * Serves D2XX-style calls over one of two backends, libftdi or virtual devices, chosen by
 * select_backend or by the environment at first need. One mutex-guarded state holds the backend,
 * the open channels and the last enumeration of devices. An open enumerates afresh, matches an
 * entry and files its channel under a new handle; later calls look that handle up and run one
 * operation on the channel. The recorded bit mode of each channel decides whether it must be reset
 * before it is released or after an I/O failure.
 */
#include "platform/d2xx/d2xx.h"

#include "platform/d2xx/d2xx_backend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace sonavix {

using d2xx_detail::Backend;
using d2xx_detail::Channel;
using d2xx_detail::DeviceEntry;

namespace {

// The key is the one from the DeviceEntry that was opened; it ties a handle back to its entry
// after the device list has been renewed.
struct OpenChannel {
    std::unique_ptr<Channel> channel;
    std::string key;
    // Mode recorded by this layer, not read from the chip. It must follow every mode change,
    // because shut and with_channel send a reset only when it differs from FT_BITMODE_RESET.
    std::uint8_t bit_mode = FT_BITMODE_RESET;
};

struct LayerState {
    std::mutex m;
    // Empty until a backend is chosen, so an explicit choice can be told from none yet.
    std::optional<FtdiBackend> kind;
    std::unique_ptr<Backend> backend;
    // Map nodes do not move, so the pointer find returns survives the opening and closing of other
    // handles.
    std::map<FT_HANDLE, OpenChannel> open;
    FT_HANDLE next_handle = 0x100; // never reused, so a stale handle stays invalid
    std::vector<DeviceEntry> snapshot;
    // Tells "not enumerated yet" from an enumeration that found no devices.
    bool have_snapshot = false;

    // Destroying the map alone would release the channels without putting them back in the reset
    // bit mode.
    ~LayerState() { close_all(); }

    // Outside the destructor the caller holds the lock.
    void close_all()
    {
        for (auto& [h, oc] : open)
            shut(oc);
        open.clear();
    }

    // Every way out of a channel leaves it in the reset bit mode.
    static void shut(OpenChannel& oc)
    {
        if (oc.bit_mode != FT_BITMODE_RESET) {
            oc.channel->set_bit_mode(0, FT_BITMODE_RESET);
            oc.bit_mode = FT_BITMODE_RESET;
        }
        // The entry now has a null channel, so callers drop it from the map right after.
        oc.channel.reset();
    }
};

// Built on first use, which the language makes thread-safe, and destroyed at program exit, which
// closes channels left open.
LayerState& state()
{
    static LayerState s;
    return s;
}

// One text per thread, so a failure on one thread does not overwrite the explanation another is
// about to read.
thread_local std::string t_detail;

// Only the exact value "virtual" picks the virtual devices; an unset variable or other text means
// libftdi.
FtdiBackend env_backend()
{
    const char* v = std::getenv("SONAVIX_FTDI");
    return (v && std::strcmp(v, "virtual") == 0) ? FtdiBackend::virtual_devices : FtdiBackend::libftdi;
}

// Caller holds the lock.
Backend& backend_locked(LayerState& s)
{
    // The environment is read only while no kind is set, so an earlier select_backend wins and
    // later changes to the variable have no effect.
    if (!s.kind)
        s.kind = env_backend();
    if (!s.backend) {
        s.backend = *s.kind == FtdiBackend::virtual_devices ? d2xx_detail::make_virtual_backend()
                                                            : d2xx_detail::make_libftdi_backend();
    }
    return *s.backend;
}

// Caller holds the lock. Device indices are positions in this list, so an index taken before a
// refresh may name another device after it.
void refresh_snapshot_locked(LayerState& s)
{
    s.snapshot = backend_locked(s).enumerate();
    s.have_snapshot = true;
}

// The handle of an open channel with this key, or 0.
FT_HANDLE handle_of_locked(LayerState& s, const std::string& key)
{
    for (auto& [h, oc] : s.open)
        if (oc.key == key)
            return h;
    // Zero can mean "none" because handles are numbered from 0x100.
    return 0;
}

// Locks only for the lookup, so do not call it with the lock held: the mutex is not recursive. The
// pointer is valid until this handle is closed.
OpenChannel* find(FT_HANDLE h)
{
    auto& s = state();
    std::lock_guard lk(s.m);
    auto it = s.open.find(h);
    return it == s.open.end() ? nullptr : &it->second;
}

// Common end of all open calls. An empty entry means no device matched; passing it here rather
// than returning early keeps the handling of *handle in one place, where it is zeroed before any
// later failure.
FT_STATUS open_entry(std::optional<DeviceEntry> entry, FT_HANDLE* handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = 0;
    if (!entry)
        return FT_DEVICE_NOT_FOUND;
    auto& s = state();
    std::lock_guard lk(s.m);
    // The key identifies the channel, so a second open is refused even if it came by another
    // route, such as by serial number after by index.
    if (handle_of_locked(s, entry->key) != 0) {
        t_detail = "the channel is already open in this program";
        return FT_DEVICE_NOT_OPENED;
    }
    std::unique_ptr<Channel> ch;
    std::string detail;
    FT_STATUS st = backend_locked(s).open(*entry, &ch, &detail);
    if (st != FT_OK) {
        t_detail = detail;
        return st;
    }
    // A run that ended without closing may have left the channel in a FIFO mode.
    ch->set_bit_mode(0, FT_BITMODE_RESET);
    // The first channel gets 0x100 and the next 0x101; closing 0x100 does not bring that number
    // back.
    FT_HANDLE h = s.next_handle++;
    s.open[h] = OpenChannel{std::move(ch), entry->key, FT_BITMODE_RESET};
    *handle = h;
    return FT_OK;
}

// Returns the first match in enumeration order. The entry is copied out because the lock is
// released on return and the snapshot may then be replaced; open_entry takes the lock again
// itself.
template <typename Pred>
std::optional<DeviceEntry> fresh_match(Pred pred)
{
    auto& s = state();
    std::lock_guard lk(s.m);
    refresh_snapshot_locked(s);
    for (const auto& e : s.snapshot)
        if (pred(e))
            return e;
    return std::nullopt;
}

// Runs op on the channel of h; an I/O failure takes a channel out of its bit mode.
template <typename Op>
FT_STATUS with_channel(FT_HANDLE h, Op op)
{
    // Cleared first, so text from an earlier failure is not read as belonging to this call.
    t_detail.clear();
    OpenChannel* oc = find(h);
    if (!oc)
        return FT_INVALID_HANDLE;
    // Runs without the state lock, so a slow transfer on one channel does not hold up calls on
    // others.
    FT_STATUS st = op(*oc->channel);
    // The caller still gets the I/O error; the result of this reset is not reported.
    if (st == FT_IO_ERROR && oc->bit_mode != FT_BITMODE_RESET) {
        oc->channel->set_bit_mode(0, FT_BITMODE_RESET);
        oc->bit_mode = FT_BITMODE_RESET;
    }
    return st;
}

} // namespace

namespace d2xx_detail {
// A null destination or zero capacity is a no-op, which lets the info calls pass on optional
// buffers unchecked.
void copy_text(char* dst, std::size_t capacity, const std::string& text)
{
    if (!dst || capacity == 0)
        return;
    // Leaves room for the terminator: a 20-character serial in a 16-byte field is cut to 15
    // characters.
    std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}
} // namespace d2xx_detail

using d2xx_detail::copy_text;

// Settles the kind if none is set yet, but does not build the backend.
FtdiBackend active_backend()
{
    auto& s = state();
    std::lock_guard lk(s.m);
    if (!s.kind)
        s.kind = env_backend();
    return *s.kind;
}

// Invalidates all open handles, even when the same backend is chosen again. The new backend is
// built when next needed.
void select_backend(FtdiBackend b)
{
    auto& s = state();
    std::lock_guard lk(s.m);
    // Channels go first, while the backend that opened them still exists.
    s.close_all();
    s.backend.reset();
    s.snapshot.clear();
    s.have_snapshot = false;
    s.kind = b;
}

// Only a failed open sets this text and later calls on the thread may clear it, so read it right
// after the failure, on the same thread.
std::string last_error_detail() { return t_detail; }

// --- device list ------------------------------------------------------------------------------

FT_STATUS FT_ListDevices(std::uint32_t* count)
{
    t_detail.clear();
    if (!count)
        return FT_INVALID_PARAMETER;
    auto& s = state();
    std::lock_guard lk(s.m);
    // Counting renews the list, and the index-based calls below then read that same list. Loop
    // over indices only after a count.
    refresh_snapshot_locked(s);
    *count = static_cast<std::uint32_t>(s.snapshot.size());
    return FT_OK;
}

FT_STATUS FT_ListDevices(std::uint32_t index, char* buffer, std::size_t capacity, std::uint32_t what)
{
    t_detail.clear();
    if (!buffer || capacity == 0)
        return FT_INVALID_PARAMETER;
    auto& s = state();
    std::lock_guard lk(s.m);
    // Enumerates only if that has never been done, so indices keep matching the last count until
    // another count, an open or FT_GetDeviceInfo renews the list.
    if (!s.have_snapshot)
        refresh_snapshot_locked(s);
    if (index >= s.snapshot.size())
        return FT_DEVICE_NOT_FOUND;
    const auto& e = s.snapshot[index];
    // The text is held to the D2XX field sizes, 16 bytes for a serial and 64 for a description,
    // terminator included, even if the caller's buffer is larger.
    if (what == FT_OPEN_BY_SERIAL_NUMBER)
        copy_text(buffer, std::min<std::size_t>(capacity, 16), e.serial);
    else if (what == FT_OPEN_BY_DESCRIPTION)
        copy_text(buffer, std::min<std::size_t>(capacity, 64), e.description);
    else
        return FT_INVALID_ARGS;
    return FT_OK;
}

FT_STATUS FT_ListDevices(std::uint32_t index, std::uint32_t* location)
{
    t_detail.clear();
    if (!location)
        return FT_INVALID_PARAMETER;
    auto& s = state();
    std::lock_guard lk(s.m);
    if (!s.have_snapshot)
        refresh_snapshot_locked(s);
    if (index >= s.snapshot.size())
        return FT_DEVICE_NOT_FOUND;
    *location = s.snapshot[index].location;
    return FT_OK;
}

FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* count)
{
    return FT_ListDevices(count);
}

// A null list with capacity 0 is a plain size query.
FT_STATUS FT_GetDeviceInfoList(FT_Device_Info_Node* list, std::uint32_t capacity, std::uint32_t* count)
{
    t_detail.clear();
    if (!count || (capacity > 0 && !list))
        return FT_INVALID_PARAMETER;
    auto& s = state();
    std::lock_guard lk(s.m);
    if (!s.have_snapshot)
        refresh_snapshot_locked(s);
    const auto n = static_cast<std::uint32_t>(s.snapshot.size());
    // Fills what fits while *count reports the full number: with three devices and capacity 2, two
    // nodes are written and the count is 3.
    for (std::uint32_t i = 0; i < std::min(n, capacity); ++i) {
        const auto& e = s.snapshot[i];
        FT_Device_Info_Node node;
        node.DeviceHandle = handle_of_locked(s, e.key);
        // A channel held outside this layer also shows as opened, but its handle is 0 because
        // there is none here to give.
        node.Flags = (node.DeviceHandle != 0 || e.opened_elsewhere) ? FT_FLAGS_OPENED : 0;
        node.DeviceType = e.type;
        node.ID = e.id;
        node.LocID = e.location;
        copy_text(node.SerialNumber, sizeof node.SerialNumber, e.serial);
        copy_text(node.Description, sizeof node.Description, e.description);
        list[i] = node;
    }
    *count = n;
    return FT_OK;
}

// Each output may be null. The text buffers come without a size, so serial must hold 16 bytes and
// description 64.
FT_STATUS FT_GetDeviceInfoDetail(std::uint32_t index, std::uint32_t* flags, std::uint32_t* type,
                                 std::uint32_t* id, std::uint32_t* location, char* serial,
                                 char* description, FT_HANDLE* handle)
{
    t_detail.clear();
    auto& s = state();
    std::lock_guard lk(s.m);
    if (!s.have_snapshot)
        refresh_snapshot_locked(s);
    if (index >= s.snapshot.size())
        return FT_DEVICE_NOT_FOUND;
    const auto& e = s.snapshot[index];
    const FT_HANDLE h = handle_of_locked(s, e.key);
    if (flags)
        *flags = (h != 0 || e.opened_elsewhere) ? FT_FLAGS_OPENED : 0;
    if (type)
        *type = e.type;
    if (id)
        *id = e.id;
    if (location)
        *location = e.location;
    copy_text(serial, 16, e.serial);
    copy_text(description, 64, e.description);
    if (handle)
        *handle = h;
    return FT_OK;
}

// --- open and close ---------------------------------------------------------------------------

FT_STATUS FT_Open(int index, FT_HANDLE* handle)
{
    t_detail.clear();
    // Goes through open_entry so that *handle is zeroed here as well.
    if (index < 0)
        return open_entry(std::nullopt, handle);
    // Relies on fresh_match testing entries in order, once each: for index 1 the first test is 0
    // == 1 and the second 1 == 1. The index counts in a new enumeration, not in the list read
    // earlier.
    int i = 0;
    return open_entry(fresh_match([&](const DeviceEntry&) { return i++ == index; }), handle);
}

FT_STATUS FT_OpenEx(const char* text, std::uint32_t flags, FT_HANDLE* handle)
{
    t_detail.clear();
    // The location flag is refused here because a location is a number and has its own overload.
    if (!text || (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION)) {
        if (handle)
            *handle = 0;
        return FT_INVALID_PARAMETER;
    }
    const std::string want(text);
    // If several devices share the text, the first one enumerated is taken; a description is
    // therefore a weaker choice than a unique serial number.
    return open_entry(fresh_match([&](const DeviceEntry& e) {
                          return (flags == FT_OPEN_BY_SERIAL_NUMBER ? e.serial : e.description) == want;
                      }),
                      handle);
}

FT_STATUS FT_OpenEx(std::uint32_t location, std::uint32_t flags, FT_HANDLE* handle)
{
    t_detail.clear();
    if (flags != FT_OPEN_BY_LOCATION) {
        if (handle)
            *handle = 0;
        return FT_INVALID_PARAMETER;
    }
    // Location 0 matches nothing, so entries that report 0 cannot be opened this way.
    return open_entry(fresh_match([&](const DeviceEntry& e) { return e.location == location && location != 0; }),
                      handle);
}

// Looks the handle up itself rather than through find, so that lookup, reset and erase happen
// under one lock. Closing a handle a second time gives FT_INVALID_HANDLE.
FT_STATUS FT_Close(FT_HANDLE h)
{
    t_detail.clear();
    auto& s = state();
    std::lock_guard lk(s.m);
    auto it = s.open.find(h);
    if (it == s.open.end())
        return FT_INVALID_HANDLE;
    // Must come before the erase, which by itself would release the channel without resetting its
    // bit mode.
    LayerState::shut(it->second);
    s.open.erase(it);
    return FT_OK;
}

// --- data -------------------------------------------------------------------------------------

FT_STATUS FT_Read(FT_HANDLE h, void* buffer, std::uint32_t count, std::uint32_t* got)
{
    // Zeroed up front, so a refused call reports no bytes.
    if (got)
        *got = 0;
    if (!buffer && count > 0)
        return FT_INVALID_PARAMETER;
    std::uint32_t n = 0;
    FT_STATUS st = with_channel(h, [&](Channel& c) { return c.read(static_cast<std::uint8_t*>(buffer), count, &n); });
    // Copied whatever the status, so bytes counted by the channel before an error still reach the
    // caller.
    if (got)
        *got = n;
    return st;
}

FT_STATUS FT_Write(FT_HANDLE h, const void* buffer, std::uint32_t count, std::uint32_t* written)
{
    if (written)
        *written = 0;
    // A null buffer is accepted with a count of 0, and the call then still goes to the channel.
    if (!buffer && count > 0)
        return FT_INVALID_PARAMETER;
    std::uint32_t n = 0;
    FT_STATUS st =
        with_channel(h, [&](Channel& c) { return c.write(static_cast<const std::uint8_t*>(buffer), count, &n); });
    // As in FT_Read, the count is passed on even when the status is an error.
    if (written)
        *written = n;
    return st;
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE h, std::uint32_t* rx_bytes)
{
    if (!rx_bytes)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.queue_status(rx_bytes); });
}

// All outputs are optional and are written even on failure; with an unknown handle the receive
// count is 0.
FT_STATUS FT_GetStatus(FT_HANDLE h, std::uint32_t* rx_bytes, std::uint32_t* tx_bytes, std::uint32_t* event_status)
{
    std::uint32_t rx = 0;
    FT_STATUS st = with_channel(h, [&](Channel& c) { return c.queue_status(&rx); });
    if (rx_bytes)
        *rx_bytes = rx;
    if (tx_bytes)
        *tx_bytes = 0; // writes are handed over at once
    if (event_status)
        *event_status = 0;
    return st;
}

FT_STATUS FT_Purge(FT_HANDLE h, std::uint32_t mask)
{
    // Refuses an empty mask and any bit other than the two purge bits. The refusal is made inside
    // with_channel so that a bad handle is reported ahead of a bad argument; the setters below do
    // the same.
    if (mask == 0 || (mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0)
        return with_channel(h, [](Channel&) { return FT_INVALID_PARAMETER; });
    return with_channel(h, [&](Channel& c) { return c.purge(mask); });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE h, std::uint32_t read_ms, std::uint32_t write_ms)
{
    return with_channel(h, [&](Channel& c) { return c.set_timeouts(read_ms, write_ms); });
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE h, std::uint32_t in_size, std::uint32_t out_size)
{
    // Transfer sizes are multiples of 64 bytes between 64 bytes and 64 KiB.
    auto ok = [](std::uint32_t v) { return v == 0 || (v >= 64 && v <= 65536 && v % 64 == 0); };
    // Zero passes the check and is handed on as it is. A size of 4096 is accepted, while 100 is
    // refused because it leaves 36 over a multiple of 64.
    if (!ok(in_size) || !ok(out_size))
        return with_channel(h, [](Channel&) { return FT_INVALID_PARAMETER; });
    return with_channel(h, [&](Channel& c) { return c.set_usb_parameters(in_size, out_size); });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, std::uint8_t ms)
{
    // The type already caps the value at 255, so only 0 has to be refused.
    if (ms < 1)
        return with_channel(h, [](Channel&) { return FT_INVALID_PARAMETER; });
    return with_channel(h, [&](Channel& c) { return c.set_latency(ms); });
}

FT_STATUS FT_GetLatencyTimer(FT_HANDLE h, std::uint8_t* ms)
{
    if (!ms)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.get_latency(ms); });
}

// Does not use with_channel, because the recorded mode must change together with the channel and
// an operation there sees only the channel.
FT_STATUS FT_SetBitMode(FT_HANDLE h, std::uint8_t mask, std::uint8_t mode)
{
    t_detail.clear();
    OpenChannel* oc = find(h);
    if (!oc)
        return FT_INVALID_HANDLE;
    Channel& c = *oc->channel;
    if (mode != FT_BITMODE_RESET) {
        // Enter from the reset mode, never from another mode.
        FT_STATUS st = c.set_bit_mode(0, FT_BITMODE_RESET);
        oc->bit_mode = FT_BITMODE_RESET;
        if (st != FT_OK)
            return st;
    }
    // A request for the reset mode comes straight here. If that fails, the recorded mode stays as
    // it was, so closing the channel tries the reset again.
    FT_STATUS st = c.set_bit_mode(mask, mode);
    if (st == FT_OK) {
        oc->bit_mode = mode;
    } else if (mode != FT_BITMODE_RESET) {
        // A mode that could not be entered is backed out, so the channel is not left half
        // switched.
        c.set_bit_mode(0, FT_BITMODE_RESET);
        oc->bit_mode = FT_BITMODE_RESET;
    }
    return st;
}

// Answers from the recorded mode without asking the chip.
FT_STATUS FT_GetBitMode(FT_HANDLE h, std::uint8_t* mode)
{
    t_detail.clear();
    if (!mode)
        return FT_INVALID_PARAMETER;
    OpenChannel* oc = find(h);
    if (!oc)
        return FT_INVALID_HANDLE;
    *mode = oc->bit_mode;
    return FT_OK;
}

FT_STATUS FT_StopInTask(FT_HANDLE h)
{
    return with_channel(h, [](Channel& c) { return c.stop_in_task(); });
}

FT_STATUS FT_RestartInTask(FT_HANDLE h)
{
    return with_channel(h, [](Channel& c) { return c.restart_in_task(); });
}

// --- line -------------------------------------------------------------------------------------

FT_STATUS FT_SetBaudRate(FT_HANDLE h, std::uint32_t baud)
{
    // Only zero is refused here; other rates are for the channel to accept or reject.
    if (baud == 0)
        return with_channel(h, [](Channel&) { return FT_INVALID_BAUD_RATE; });
    return with_channel(h, [&](Channel& c) { return c.set_baud(baud); });
}

FT_STATUS FT_SetDivisor(FT_HANDLE h, std::uint16_t divisor)
{
    return with_channel(h, [&](Channel& c) { return c.set_divisor(divisor); });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, std::uint8_t bits, std::uint8_t stop, std::uint8_t parity)
{
    // Stop takes the codes 0 and 2, so a value of 1 is refused; parity runs from 0 to 4.
    if ((bits != 7 && bits != 8) || (stop != 0 && stop != 2) || parity > 4)
        return with_channel(h, [](Channel&) { return FT_INVALID_PARAMETER; });
    return with_channel(h, [&](Channel& c) { return c.set_data_characteristics(bits, stop, parity); });
}

FT_STATUS FT_SetFlowControl(FT_HANDLE h, std::uint16_t mask, std::uint8_t xon, std::uint8_t xoff)
{
    // Exactly one scheme at a time: combined masks are refused. The xon and xoff characters are
    // passed on whichever scheme is chosen.
    if (mask != FT_FLOW_NONE && mask != FT_FLOW_RTS_CTS && mask != FT_FLOW_DTR_DSR && mask != FT_FLOW_XON_XOFF)
        return with_channel(h, [](Channel&) { return FT_INVALID_PARAMETER; });
    return with_channel(h, [&](Channel& c) { return c.set_flow_control(mask, xon, xoff); });
}

FT_STATUS FT_SetRts(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.set_rts(true); }); }
FT_STATUS FT_ClrRts(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.set_rts(false); }); }
FT_STATUS FT_SetDtr(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.set_dtr(true); }); }
FT_STATUS FT_ClrDtr(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.set_dtr(false); }); }
FT_STATUS FT_SetBreakOn(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.set_break(true); }); }
FT_STATUS FT_SetBreakOff(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.set_break(false); }); }

FT_STATUS FT_GetModemStatus(FT_HANDLE h, std::uint32_t* status)
{
    if (!status)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.modem_status(status); });
}

FT_STATUS FT_SetChars(FT_HANDLE h, std::uint8_t event_char, std::uint8_t event_on, std::uint8_t error_char,
                      std::uint8_t error_on)
{
    // Any nonzero switch value counts as on.
    return with_channel(h, [&](Channel& c) { return c.set_chars(event_char, event_on != 0, error_char, error_on != 0); });
}

// Event objects, pipe retries and the dead-man time-out belong to the other platform's driver.
FT_STATUS FT_SetEventNotification(FT_HANDLE h, std::uint32_t, std::uint32_t)
{
    // The arguments are ignored, but an unknown handle is still reported.
    return with_channel(h, [](Channel&) { return FT_OK; });
}

FT_STATUS FT_SetResetPipeRetryCount(FT_HANDLE h, std::uint32_t)
{
    return with_channel(h, [](Channel&) { return FT_OK; });
}

FT_STATUS FT_SetDeadmanTimeout(FT_HANDLE h, std::uint32_t)
{
    return with_channel(h, [](Channel&) { return FT_OK; });
}

// --- device -----------------------------------------------------------------------------------

FT_STATUS FT_ResetDevice(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.reset_device(); }); }

FT_STATUS FT_ResetPort(FT_HANDLE h)
{
    // The record is changed before the reset runs, so an I/O error from the reset itself does not
    // make with_channel send a bit-mode reset as well.
    OpenChannel* oc = find(h);
    if (oc)
        oc->bit_mode = FT_BITMODE_RESET; // the chip comes back in its default mode
    return with_channel(h, [](Channel& c) { return c.reset_port(); });
}

FT_STATUS FT_CyclePort(FT_HANDLE h)
{
    OpenChannel* oc = find(h);
    // Same order as in FT_ResetPort, for the same reason.
    if (oc)
        oc->bit_mode = FT_BITMODE_RESET;
    return with_channel(h, [](Channel& c) { return c.cycle_port(); });
}

// Finds the device by key in a new enumeration, so it reports current data, but it also renews the
// list that index-based calls read.
FT_STATUS FT_GetDeviceInfo(FT_HANDLE h, std::uint32_t* type, std::uint32_t* id, char* serial, char* description)
{
    t_detail.clear();
    auto& s = state();
    std::lock_guard lk(s.m);
    auto it = s.open.find(h);
    if (it == s.open.end())
        return FT_INVALID_HANDLE;
    refresh_snapshot_locked(s);
    for (const auto& e : s.snapshot) {
        if (e.key != it->second.key)
            continue;
        if (type)
            *type = e.type;
        if (id)
            *id = e.id;
        copy_text(serial, 16, e.serial);
        copy_text(description, 64, e.description);
        return FT_OK;
    }
    // The handle is valid, but its device is absent from the new enumeration.
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS FT_GetDriverVersion(FT_HANDLE h, std::uint32_t* version)
{
    if (!version)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.driver_version(version); });
}

// Needs no open channel; the backend is built here if this is the first call to need it.
FT_STATUS FT_GetLibraryVersion(std::uint32_t* version)
{
    t_detail.clear();
    if (!version)
        return FT_INVALID_PARAMETER;
    auto& s = state();
    std::lock_guard lk(s.m);
    *version = backend_locked(s).library_version();
    return FT_OK;
}

// Accepted without effect, and open handles stay valid.
FT_STATUS FT_Reload(std::uint16_t, std::uint16_t)
{
    t_detail.clear();
    return FT_OK;
}

// Nothing to do: the next count or open enumerates the devices afresh anyway.
FT_STATUS FT_Rescan()
{
    t_detail.clear();
    return FT_OK;
}

// --- EEPROM -----------------------------------------------------------------------------------

FT_STATUS FT_EE_Read(FT_HANDLE h, FT_PROGRAM_DATA* data)
{
    // Here a null pointer is reported before the handle is looked up, unlike in the setters that
    // refuse bad values inside with_channel.
    if (!data)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.ee_read(data); });
}

FT_STATUS FT_EE_Program(FT_HANDLE h, const FT_PROGRAM_DATA* data)
{
    if (!data)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.ee_program(data); });
}

FT_STATUS FT_ReadEE(FT_HANDLE h, std::uint32_t word_address, std::uint16_t* value)
{
    if (!value)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.ee_read_word(word_address, value); });
}

FT_STATUS FT_WriteEE(FT_HANDLE h, std::uint32_t word_address, std::uint16_t value)
{
    return with_channel(h, [&](Channel& c) { return c.ee_write_word(word_address, value); });
}

FT_STATUS FT_EraseEE(FT_HANDLE h) { return with_channel(h, [](Channel& c) { return c.ee_erase(); }); }

FT_STATUS FT_EE_UASize(FT_HANDLE h, std::uint32_t* size)
{
    if (!size)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.ee_ua_size(size); });
}

FT_STATUS FT_EE_UARead(FT_HANDLE h, std::uint8_t* data, std::uint32_t capacity, std::uint32_t* read)
{
    // Zeroed before the checks, so a call refused for a null data pointer still reports nothing
    // read. Unlike the count in FT_Read, this one is required.
    if (read)
        *read = 0;
    if (!data || !read)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.ee_ua_read(data, capacity, read); });
}

FT_STATUS FT_EE_UAWrite(FT_HANDLE h, const std::uint8_t* data, std::uint32_t size)
{
    // Null data is fine with size 0; that empty write is still passed to the channel.
    if (!data && size > 0)
        return FT_INVALID_PARAMETER;
    return with_channel(h, [&](Channel& c) { return c.ee_ua_write(data, size); });
}

} // namespace sonavix
