#pragma once
// The virtual ORVI unit: a dual-channel adapter whose channel B carries one-byte commands and the
// unit's bit-reversed one-byte replies, and whose channel A carries the measured frames. The
// controller keeps its state (idle loop, asynchronous, synchronous), answers the queries, takes
// the 33-byte parameter message with its echo, and goes back to its idle loop when the adapter
// re-enumerates. Its timing runs on the process clock; faults are switched by tests.
#include "emulator/core/timed_port.h"
#include "emulator/core/trigger_line.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonavix::emu {

enum class OrviState { loop, async_mode, sync_mode };

// Command bytes of channel B.
namespace orvi_cmd {
constexpr std::uint8_t enter_async = 2;
constexpr std::uint8_t param_async = 3;
constexpr std::uint8_t leave_async = 4;
constexpr std::uint8_t param_sync = 5; // parameter message and start of synchronous streaming
constexpr std::uint8_t leave_sync = 6;
constexpr std::uint8_t adc_version = 35;
constexpr std::uint8_t info1 = 36;
constexpr std::uint8_t tr_version = 38;
constexpr std::uint8_t info2 = 39;
constexpr std::uint8_t probe1 = 40;
constexpr std::uint8_t probe2 = 41;
constexpr std::uint8_t transmit_level = 42;
constexpr std::uint8_t status = 250;
} // namespace orvi_cmd

// State replies to the status query.
constexpr std::uint8_t orvi_reply_loop = 251;
constexpr std::uint8_t orvi_reply_async = 252;
constexpr std::uint8_t orvi_reply_sync = 253;

// A parameter message: the command byte, 25 block bytes in wire order, 7 zero bytes.
constexpr std::size_t orvi_param_message_size = 33;

// The block as the unit reads it from the wire (words arrive low byte first).
struct OrviWireParams {
    std::uint16_t prt = 0;     // steps of 2.56 us above the base
    std::uint16_t getanz = 0;  // transfer per shot and channel in 4-byte units
    std::uint16_t trigger = 0; // trigger delay in steps of 40 ns
    std::uint8_t samplerate = 0;
    std::uint8_t channel = 0;
    std::uint8_t adcset = 0;
    std::uint8_t trans = 0;
    std::uint8_t gain = 0;
    std::uint8_t rt = 0;
    std::uint8_t filter1 = 0;
    std::uint8_t filter2 = 0;
    std::uint8_t triggerset = 0;
    std::uint8_t setrefresh = 0;
    std::uint8_t anzsyncch = 0;
    std::array<std::uint8_t, 4> syncch{};
    std::array<std::uint8_t, 4> syncrt{};
};

// Reads a parameter message (byte 0 is the command); false when it is too short.
bool decode_param_message(const std::uint8_t* msg, std::size_t n, OrviWireParams* out);

// b with its bit order reversed (the unit's replies and samples travel this way).
std::uint8_t orvi_reverse(std::uint8_t b);

class OrviUnit final : public PortModel {
public:
    // Channels A and B answer to serial_base + "A"/"B" and description + " A"/" B".
    explicit OrviUnit(std::string serial_base = "ORVI", std::string description = "ORVI USB",
                      std::uint32_t location = 0x2100);
    ~OrviUnit() override;

    TimedPort& port_a() { return a_; }
    TimedPort& port_b() { return b_; }

    OrviState state() const { return state_; }
    // Sets the controller state directly (a test's starting point).
    void set_state(OrviState s) { state_ = s; }

    // The controller's answer to a one-byte command in its current state, before bit reversal;
    // std::nullopt when it does not answer (unknown command, a command of another state, a
    // parameter message, which is echoed only once complete). Pure: changes nothing.
    std::optional<std::uint8_t> reply_for(std::uint8_t command) const;

    // --- what the unit reports ---
    std::uint8_t adc_version = 23; // "2.3"
    std::uint8_t tr_version = 12;  // "1.2"
    std::uint8_t rt_switch = 0;     // front switches: T/R arrangement 0..3
    std::uint8_t output_switch = 3; // output step 0..7
    std::uint8_t gain_switch = 2;   // gain step 0..7
    std::uint8_t channel_code = 2;  // channel code of information byte 2
    bool external_trigger_switch = false; // rear-panel trigger switch
    std::uint8_t probe1_raw = 50;   // probe code 2 ("2 MHz")
    std::uint8_t probe2_raw = 250;  // probe code 10 ("no probe")
    std::uint8_t transmit_digit = 100;
    std::uint8_t info_byte1() const;
    std::uint8_t info_byte2() const;

    // --- timing ---
    std::int64_t reply_delay_us = 400;  // query replies and mode echoes
    std::int64_t echo_delay_us = 3000;  // parameter message echo, from its last byte

    // --- faults ---
    bool silent = false; // the controller sends nothing on channel B
    // A command answered by this byte instead (before bit reversal).
    std::map<std::uint8_t, std::uint8_t> reply_override;
    // Commands 4 and 6 are neither obeyed nor echoed (a hung mode) until the adapter re-enumerates.
    bool stuck_in_mode = false;
    void unplug();
    void plug();

    // --- what the unit saw ---
    // Command bytes in the order they arrived (parameter bytes not included).
    const std::vector<std::uint8_t>& commands() const { return commands_; }
    void clear_commands() { commands_.clear(); }
    // The last complete parameter message, and its decoding.
    const std::vector<std::uint8_t>& last_param_message() const { return last_param_; }
    const OrviWireParams& params() const { return params_; }
    int param_messages() const { return param_messages_; }
    int port_cycles() const { return port_cycles_; }

    // The external trigger input (fed by the stage controller's trigger output).
    void connect_external_trigger(TriggerLine* line) { trigger_in_ = line; }
    TriggerLine* external_trigger() const { return trigger_in_; }

    // PortModel
    void received(TimedPort& port, const std::uint8_t* data, std::size_t n, std::int64_t now_us) override;
    void port_cycled(TimedPort& port) override;

private:
    void command(std::uint8_t c, std::int64_t now_us);
    void param_complete(std::int64_t now_us);
    void reply(std::uint8_t value, std::int64_t due_us);

    TimedPort a_;
    TimedPort b_;
    OrviState state_ = OrviState::loop;
    std::vector<std::uint8_t> param_;   // a parameter message being received
    bool collecting_ = false;
    std::vector<std::uint8_t> last_param_;
    OrviWireParams params_;
    int param_messages_ = 0;
    std::vector<std::uint8_t> commands_;
    int port_cycles_ = 0;
    TriggerLine* trigger_in_ = nullptr;
};

} // namespace sonavix::emu
