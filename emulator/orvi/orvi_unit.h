#pragma once
// The virtual ORVI unit: a dual-channel adapter whose channel B carries one-byte commands and the
// unit's bit-reversed one-byte replies, and whose channel A carries the measured frames. The
// controller keeps its state (idle loop, asynchronous, synchronous), answers the queries, takes
// the 33-byte parameter message with its echo, and goes back to its idle loop when the adapter
// re-enumerates. Its timing runs on the process clock; faults are switched by tests.
#include "emulator/core/timed_port.h"
#include "emulator/core/trigger_line.h"
#include "emulator/core/trigger_sink.h"
#include "emulator/signal/orvi_signal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
constexpr std::uint8_t shot_first = 11; // 11..14: one asynchronous shot of channel code 1..4
constexpr std::uint8_t shot_double = 15; // two frames, of the first two recorded channels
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

class OrviUnit final : public PortModel, public TriggerSink {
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

    // --- acquisition on channel A ---
    // Synchronous mode streams one frame per shot, at the repetition time of the parameter block
    // or, with external trigger, one per pulse on the trigger input; the frames cycle through
    // the recorded channels. Asynchronous mode sends one frame per shot command (two for the
    // double shot). A frame is the 64-byte head and the samples the block asks for (getbyte
    // bytes), followed by 4 more bytes in synchronous and 5 in asynchronous mode: exactly what
    // the driver reads per frame. Its decoding counts on those bytes (it never keeps the last
    // pair), and frames of only getbyte bytes sent back to back would shift every following
    // read by 4 bytes until no head is found any more.
    // The signal the receiver sees (by default a plate in water). The unit always has one:
    // nullptr puts the default back. The signal it had is handed back, so that whoever swapped
    // it in can leave the unit as it found it.
    OrviSignal& signal() { return *signal_; }
    std::unique_ptr<OrviSignal> set_signal(std::unique_ptr<OrviSignal> s);
    // Where the stage stood at a clock time: scene models that depend on the position read it
    // from each shot.
    using StagePositionSource = std::function<std::array<std::int64_t, 3>(std::int64_t t_us)>;
    void set_stage_position_source(StagePositionSource f) { stage_position_ = std::move(f); }
    // The front "PC / Schalter" switch: true lets the knobs set T/R, gain and output.
    bool front_switch_mode = false;
    // Frames waiting on channel A beyond this are lost (the unit's FIFO overflows).
    std::size_t fifo_bytes = 1u << 20;
    double usb_bytes_per_us = 40; // transfer rate of channel A
    bool streaming() const { return streaming_; }
    // Shot counter of the next shot; frames sent since the unit was made.
    std::uint32_t shot_counter() const { return allz_; }
    int frames_sent() const { return frames_sent_; }
    // External trigger in use: the rear switch, or the block asks for it.
    bool external_trigger_active() const;

    // --- faults of the acquisition ---
    int lose_shots = 0;        // the next n shots send no frame; their counters are skipped
    int late_head_bytes = 0;   // the next frame arrives after this many junk bytes
    int short_frame_bytes = 0; // the next frame lacks this many bytes at its end
    bool stream_silent = false; // no shot happens and channel A stays silent
    // After n more frames, half a frame goes out and the unit is unplugged (-1: off).
    int unplug_after_frames = -1;

    // --- what every shot saw (tests) ---
    // While log_shots is set, every shot is noted: its counter, its time, where the stage stood
    // (micro-steps X, Y, Z; zeros without a stage) and whether its frame went out.
    struct ShotSeen {
        std::uint32_t counter = 0;
        std::int64_t time_us = 0;
        std::array<std::int64_t, 3> stage{};
        bool sent = false;
    };
    bool log_shots = false;
    std::vector<ShotSeen> shot_log;

    // TriggerSink: a pulse on the external trigger input.
    void trigger_pulse(std::int64_t at_us) override;

    // PortModel
    void received(TimedPort& port, const std::uint8_t* data, std::size_t n, std::int64_t now_us) override;
    void port_cycled(TimedPort& port) override;
    void advance(TimedPort& port, std::int64_t now_us) override;
    std::int64_t next_output_us(const TimedPort& port) const override;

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

    // Acquisition (orvi_stream.cpp).
    void start_stream(std::int64_t at_us);
    void stop_stream();
    void async_shot(std::uint8_t command, std::int64_t at_us);
    // One shot of the channel at index slot of the recorded channels, at clock time t_us.
    void shot(int slot, std::int64_t t_us, int tail);
    void note_shot(std::int64_t t_us, bool sent);
    void shot_channel(std::uint8_t code, std::uint8_t rt, std::int64_t t_us, int tail);
    std::int64_t next_shot_us() const;
    std::size_t backlog();
    std::unique_ptr<OrviSignal> signal_;
    StagePositionSource stage_position_;
    bool streaming_ = false;
    std::int64_t next_internal_us_ = 0; // next shot on the unit's own trigger
    std::int64_t last_due_us_ = 0;      // end of the last frame's transfer
    std::int64_t unplug_at_us_ = -1;
    std::uint32_t allz_ = 1;
    std::uint16_t leerz_ = 0;
    int slot_ = 0; // recorded channel of the next synchronous shot
    int frames_sent_ = 0;
    bool in_advance_ = false;
    TriggerLine pulses_; // pulses delivered through trigger_pulse
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint16_t> values_;
    std::vector<float> render_;
};

} // namespace sonavix::emu
