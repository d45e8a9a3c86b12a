#pragma once
// One channel of an emulated FTDI adapter. The device behind it (a PortModel) receives what the
// host writes and schedules its answers at clock times; the host sees a byte once the process
// clock has reached its time, so the device's timing holds on a manual clock without sleeping.
#include "platform/d2xx/d2xx_virtual.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sonavix::emu {

class TimedPort;

// The device side of a port.
class PortModel {
public:
    virtual ~PortModel() = default;
    // Bytes the host wrote, at clock time now_us.
    virtual void received(TimedPort& port, const std::uint8_t* data, std::size_t n, std::int64_t now_us) = 0;
    // Lets the device queue output that is due by now_us (a device that sends on its own).
    virtual void advance(TimedPort& /*port*/, std::int64_t /*now_us*/) {}
    // Clock time of the next output the device will make on its own; -1 none.
    virtual std::int64_t next_output_us(const TimedPort& /*port*/) const { return -1; }
    virtual void bit_mode_changed(TimedPort& /*port*/, std::uint8_t /*mask*/, std::uint8_t /*mode*/) {}
    virtual void rts_changed(TimedPort& /*port*/, bool /*on*/) {}
    // Modem status bits (FT_MODEM_CTS ...).
    virtual std::uint32_t modem_status(const TimedPort& /*port*/) const { return 0; }
    // The adapter re-enumerated (port cycle or reset) through this port.
    virtual void port_cycled(TimedPort& /*port*/) {}
};

struct PortIdentity {
    std::string serial;
    std::string description;
    std::uint32_t location = 0;
    std::uint32_t type = FT_DEVICE_2232H;
    std::uint32_t id = 0x04036010;
};

class TimedPort final : public VirtualPort {
public:
    // Registers itself with the virtual back end; unregisters when destroyed.
    TimedPort(PortModel& model, PortIdentity identity);
    ~TimedPort() override;

    // --- device side ---
    // Queues bytes that reach the host at clock time due_us (kept in time order).
    void send_at(std::int64_t due_us, const std::uint8_t* data, std::size_t n);
    void send_at(std::int64_t due_us, std::uint8_t byte) { send_at(due_us, &byte, 1); }
    // Forgets everything not yet taken by the host (the device restarted).
    void drop_output();
    std::uint8_t bit_mode() const { return bit_mode_; }
    std::uint32_t baud() const { return baud_; }
    bool rts() const { return rts_; }
    int open_handles() const { return open_handles_; }
    // Opens since the port was made.
    int opens() const { return opens_; }
    // Bytes scheduled but not yet arrived.
    std::size_t pending_bytes() const;

    // --- faults ---
    void unplug() { present_ = false; }
    void plug();
    // Writes fail with FT_IO_ERROR and nothing is written.
    void set_write_failure(bool on) { write_fails_ = on; }
    // Bit-mode requests fail with FT_IO_ERROR (a chip that cannot switch modes).
    void set_bit_mode_failure(bool on) { bit_mode_fails_ = on; }
    // Writes take at most n bytes (std::nullopt: all).
    void set_write_limit(std::optional<std::uint32_t> n) { write_limit_ = n; }
    void set_identity(PortIdentity identity) { id_ = std::move(identity); }
    // Opens fail with status (FT_OK: they succeed again) and the layer's detail text why.
    void set_open_refusal(FT_STATUS status, std::string why = {})
    {
        open_refusal_ = status;
        open_refusal_why_ = std::move(why);
    }

    // --- VirtualPort ---
    std::string serial() const override { return id_.serial; }
    std::string description() const override { return id_.description; }
    std::uint32_t device_type() const override { return id_.type; }
    std::uint32_t device_id() const override { return id_.id; }
    std::uint32_t location() const override { return id_.location; }
    bool present() const override { return present_; }
    std::uint64_t plug_count() const override { return plugs_; }
    FT_STATUS host_open(std::string* why) override;
    void host_close() override;
    FT_STATUS write(const std::uint8_t* data, std::uint32_t n, std::uint32_t* written) override;
    std::uint32_t rx_available() override;
    std::uint32_t rx_take(std::uint8_t* dst, std::uint32_t n) override;
    std::int64_t rx_next_us() override;
    void purge(std::uint32_t mask) override;
    FT_STATUS set_bit_mode(std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS set_baud(std::uint32_t baud) override;
    FT_STATUS set_rts(bool on) override;
    std::uint32_t modem_status() override;
    FT_STATUS reset_device() override;
    FT_STATUS cycle_port() override;

private:
    struct Chunk {
        std::int64_t due_us;
        std::vector<std::uint8_t> bytes;
    };
    // Moves what is due by now into the arrived bytes.
    void settle(std::int64_t now_us);

    PortModel& model_;
    PortIdentity id_;
    std::deque<Chunk> pending_;
    std::vector<std::uint8_t> arrived_;
    std::size_t arrived_head_ = 0;
    bool present_ = true;
    std::uint64_t plugs_ = 0;
    bool write_fails_ = false;
    std::optional<std::uint32_t> write_limit_;
    std::uint8_t bit_mode_ = 0;
    std::uint32_t baud_ = 9600;
    bool rts_ = false;
    int open_handles_ = 0;
    int opens_ = 0;
    bool bit_mode_fails_ = false;
    FT_STATUS open_refusal_ = FT_OK;
    std::string open_refusal_why_;
};

} // namespace sonavix::emu
