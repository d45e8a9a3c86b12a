#pragma once
// The virtual back end's registry: emulated adapters register their channels here and appear in
// the device list while the virtual back end is active. Bytes written to a handle go to the
// port; reads take what the port says has arrived by now on the process clock
// (sonavix::active_clock()), so a read with a time-out on a manual clock just advances it.
#include "platform/d2xx/d2xx.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sonavix {

// One channel of an emulated adapter (one device-list entry). Called on the thread that uses
// the D2XX layer.
class VirtualPort {
public:
    VirtualPort();
    virtual ~VirtualPort();
    VirtualPort(const VirtualPort&) = delete;
    VirtualPort& operator=(const VirtualPort&) = delete;

    // Identity in the device list.
    virtual std::string serial() const = 0;
    virtual std::string description() const = 0;
    virtual std::uint32_t device_type() const { return FT_DEVICE_2232H; }
    virtual std::uint32_t device_id() const { return 0x04036010; }
    virtual std::uint32_t location() const = 0;
    // False while unplugged: the port leaves the list and open handles fail.
    virtual bool present() const = 0;
    // Counts plug-ins; a handle opened before the last one stays dead.
    virtual std::uint64_t plug_count() const { return 0; }

    // The host opened or closed a handle on this port. A refused open may say why.
    virtual FT_STATUS host_open(std::string* /*why*/) { return FT_OK; }
    virtual void host_close() {}

    // Host to device.
    virtual FT_STATUS write(const std::uint8_t* data, std::uint32_t n, std::uint32_t* written) = 0;
    // Device to host: bytes arrived by the clock's now, taking them, and the clock time when
    // more will have arrived (-1: nothing is on its way).
    virtual std::uint32_t rx_available() = 0;
    virtual std::uint32_t rx_take(std::uint8_t* dst, std::uint32_t n) = 0;
    virtual std::int64_t rx_next_us() = 0;
    // FT_PURGE_RX drops what has arrived; FT_PURGE_TX has nothing to drop (writes are delivered).
    virtual void purge(std::uint32_t mask) = 0;

    virtual FT_STATUS set_bit_mode(std::uint8_t mask, std::uint8_t mode);
    virtual FT_STATUS set_baud(std::uint32_t baud);
    virtual FT_STATUS set_data_characteristics(std::uint8_t bits, std::uint8_t stop, std::uint8_t parity);
    virtual FT_STATUS set_flow_control(std::uint16_t mask);
    virtual FT_STATUS set_rts(bool on);
    virtual FT_STATUS set_dtr(bool on);
    virtual FT_STATUS set_break(bool on);
    virtual std::uint32_t modem_status();
    virtual FT_STATUS reset_device();
    // Port reset and cycle: the adapter re-enumerates.
    virtual FT_STATUS cycle_port();

    // EEPROM image (words) and user area; the virtual back end reads and writes them.
    std::array<std::uint16_t, 128> eeprom{};
    std::vector<std::uint8_t> user_area = std::vector<std::uint8_t>(64, 0);
};

// Adds a port to the registry (not owned; it must unregister before it dies). Ports are listed
// in registration order.
void register_virtual_port(VirtualPort* port);
// Removes a port; handles still open on it fail from now on with FT_IO_ERROR.
void unregister_virtual_port(VirtualPort* port);
// The registered ports, present or not.
std::vector<VirtualPort*> virtual_ports();

} // namespace sonavix
