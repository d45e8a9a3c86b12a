#pragma once
// The virtual stage controller: the microcontroller of the three-axis stage behind a
// single-channel FTDI adapter used as a serial link. It answers every byte with one reply byte,
// (state << 5) | nibble sum of the byte, where the state is the one it was in when the byte
// arrived (0 idle, 1 moving on a PC command, 2 moving by its manual switch, 3 taking data
// bytes); a few commands follow the reply with raw answer bytes. A falling edge on RTS resets
// it: CTS drops at once and comes back when it has restarted, in init state 2 (as after
// power-up); the init command makes the state 3. Only edges count, never pulse widths.
//
// Motion: each axis runs the step count last set (command 8) at the step period of the speed
// bytes (coarse * 50 + fine * 0.3255 + 6 us), on the process clock. An axis moves 1 or 16
// micro-steps per step (its step size); without current it does not move, though the steps
// are counted. End switches sit at micro-step positions: switch 0 ends the motor's + travel,
// switch 1 its - travel; a move stops at the step that makes its switch active, and a start
// toward an active switch makes no step. The step counter counts the steps of the running or
// last move; stop (command 20) ends a move after the step under way.
//
// Trigger output: with the output on (command 36) and a spacing of s steps (command 38), a move
// gives a pulse at its start (step 0) and one at every step k = s, 2s, ... it completes, so a
// move of n steps gives floor(n / s) + 1 pulses, the last one at step n when s divides n (a
// move cut short by a stop or a switch after m steps: floor(m / s) + 1). Spacing 0 gives the
// start pulse only. Step k is done, and its pulse dated, at start + round(k * period) in whole
// us; the position at any time counts the steps done by then, so a shot at a pulse's time sees
// the axis at exactly that pulse's step. Pulses go to the connected
// TriggerSink as the model advances, that is whenever the host writes, reads or purges the
// port, or advance_to is called.
#include "emulator/core/timed_port.h"
#include "emulator/core/trigger_sink.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonavix::emu {

// One move as it ended: axis 0..2, motor direction, steps made.
struct StageMoveRecord {
    int axis = 0;
    int dir = 0;
    std::int64_t steps = 0;
    bool manual = false;
};

// States of the controller (the reply's top three bits).
enum class StageState : std::uint8_t { poll = 0, pc_move = 1, manual_move = 2, data = 3 };

struct StageAxis {
    std::int64_t position = 0;         // micro-steps
    std::int64_t limit_plus = 240000;  // switch 0 active at or beyond (motor + travel)
    std::int64_t limit_minus = -240000; // switch 1 active at or below (motor - travel)
    std::array<std::optional<bool>, 2> forced; // a switch stuck on or off (fault)
    bool current_on = false;
    bool reduced = false;
    bool full_step = false; // step size: 16 micro-steps per step
    bool switch_active(int idx) const;
};

class StageController final : public PortModel {
public:
    // The adapter answers to the stage's default ID "BKCT".
    explicit StageController(std::string serial = "BKCT0001", std::string description = "BKCT Scanner Control",
                             std::uint32_t location = 0x3100);
    ~StageController() override;

    TimedPort& port() { return port_; }

    // --- what the controller holds ---
    StageState state() const { return state_; }
    std::uint8_t init_state() const { return init_state_; }
    std::uint8_t version = 21; // firmware version * 10
    std::array<StageAxis, 3> axes;
    bool full_current() const { return full_current_; }
    std::uint8_t coarse() const { return coarse_; }
    std::uint8_t fine() const { return fine_; }
    double period_us() const;
    std::int32_t step_count() const { return step_count_; }
    std::int32_t counter() const { return counter_; }
    bool trigger_output() const { return trigger_on_; }
    std::int32_t trigger_spacing() const { return trigger_spacing_; }
    // Bits 0/1 X switches 0/1, 2/3 Y, 4/5 Z.
    std::uint8_t switch_bits() const;
    // Axis (0..2) of the running move, -1 when none.
    int moving_axis() const { return move_.axis; }

    // --- timing ---
    std::int64_t reply_delay_us = 1000; // a byte's reply (the link's round trip)
    std::int64_t restart_us = 2000;     // CTS low after a reset

    // --- faults ---
    bool silent = false;           // no reply to anything, nothing done
    int corrupt_replies = 0;       // the next n replies carry a wrong check value
    int late_replies = 0;          // the next n replies come late_by_us later
    std::int64_t late_by_us = 0;
    // A command byte answered with another state and not done, for a number of times
    // (-1: always).
    struct Refusal {
        std::uint8_t state = 1;
        int times = -1;
    };
    std::map<std::uint8_t, Refusal> refuse;
    // Runs an axis (0..2) by its manual switch: state 2 until the steps are done.
    void start_manual_move(int axis, int motor_dir, std::int32_t steps);
    // A switch (idx 0/1) of an axis stuck on or off, or back to its position (nullopt).
    void force_switch(int axis, int idx, std::optional<bool> on);
    void unplug() { port_.unplug(); }
    void plug() { port_.plug(); }

    // --- trigger output ---
    void connect_trigger(TriggerSink* sink) { sink_ = sink; }
    // Pulses given so far (clock times).
    const std::vector<std::int64_t>& pulses() const { return pulses_; }
    void clear_pulses() { pulses_.clear(); }

    // --- what the controller saw ---
    const std::vector<std::uint8_t>& received_bytes() const { return trace_; }
    void clear_received() { trace_.clear(); }
    // Every move that ended, oldest first.
    const std::vector<StageMoveRecord>& move_log() const { return log_; }
    void clear_move_log() { log_.clear(); }
    int resets() const { return resets_; }

    // Brings the motion up to the clock time now_us (pulses and the end of a move included).
    void advance_to(std::int64_t now_us);
    // Micro-step positions of the three axes at clock time t_us as far as the model has run:
    // shots are rendered after the fact, so the recent moves are kept to date them.
    std::array<std::int64_t, 3> position_at(std::int64_t t_us) const;

    // PortModel
    void received(TimedPort& port, const std::uint8_t* data, std::size_t n, std::int64_t now_us) override;
    void advance(TimedPort& port, std::int64_t now_us) override;
    void rts_changed(TimedPort& port, bool on) override;
    std::uint32_t modem_status(const TimedPort& port) const override;

private:
    struct Move {
        int axis = -1;
        int dir = 0;            // motor direction +1 / -1
        bool manual = false;
        std::int64_t t0 = 0;
        double period = 100;
        std::int64_t target = 0; // steps asked for
        std::int64_t limit = 0;  // steps until the switch ends it
        std::int64_t done = 0;
        std::int64_t pos0 = 0;
        std::int64_t micro = 1;
        bool moves = true;       // current on: the axis follows the steps
        std::int64_t next_pulse = 0; // step of the next trigger pulse
    };

    // A move as far as it went: when a shot at time t saw the axis where.
    struct Span {
        int axis = 0;
        int dir = 0;
        std::int64_t t0 = 0;
        double period = 100;
        std::int64_t pos0 = 0;
        std::int64_t micro = 1;
        bool moves = true;
        std::int64_t done = 0;
    };
    std::vector<Span> spans_; // recent moves, oldest first (the running one last)
    void note_span();

    void byte(std::uint8_t b, std::int64_t t);
    void command(std::uint8_t c, std::int64_t t);
    void data_complete(std::int64_t t);
    void reply(std::uint8_t b, std::int64_t t, std::vector<std::uint8_t> extra = {});
    void start(int axis, int dir, std::int64_t steps, bool manual, std::int64_t t);
    void settle(std::int64_t t);
    void end_move();
    void restart();
    void emit_pulse(std::int64_t at_us);
    std::int64_t step_limit(const StageAxis& a, int dir, std::int64_t micro) const;

    TimedPort port_;
    StageState state_ = StageState::poll;
    std::uint8_t init_state_ = 2;
    bool full_current_ = true;
    std::uint8_t coarse_ = 1;
    std::uint8_t fine_ = 135;
    std::int32_t step_count_ = 0;
    std::int32_t counter_ = 0;
    bool trigger_on_ = false;
    std::int32_t trigger_spacing_ = 0;
    std::uint8_t data_cmd_ = 0;
    std::vector<std::uint8_t> data_;
    Move move_;
    bool rts_ = false;
    std::int64_t restart_end_ = 0;
    int resets_ = 0;
    TriggerSink* sink_ = nullptr;
    std::vector<std::int64_t> pulses_;
    std::vector<std::uint8_t> trace_;
    std::vector<StageMoveRecord> log_;
};

} // namespace sonavix::emu
