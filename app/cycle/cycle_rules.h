#pragma once
// The measuring cycle's rules as plain functions: when a frame is due, what a missed fetch
// means, how the frame rate snaps to the pulse repetition frequency.

namespace cycle {

// A frame is due when 110 % of the time since the last display reaches the frame period.
bool frame_due(double dt_us, double frame_rate_hz);

// What one fetch result means for the cycle.
struct MissOutcome {
    int miss_count = 0;       // the new count
    bool close_message = false; // a complete fetch: the message window closes
    int text = 0;             // 0 none, 1 "waiting for trigger signal", 2 no data, 3 not all data
    bool recover = false;     // reopen and restart (or end a finished replay)
};
// count: the fetch result (-1 nothing came), danz: the expected count. The recovery resets the
// count, so the next one comes after another five misses.
MissOutcome judge_fetch(int count, int danz, bool external_trigger, bool scan_active, int miss_count);

// Frame rate snapped to prf divided by a whole number, walking from old towards requested.
// max_rate: the edit's maximum; a snapped rate above it keeps old.
int snap_frame_rate(int prf, int old_rate, int requested, int max_rate);

// Change level of the display parameters: 4 begin or end, 3 sample rate, 2 unit, 1 sound
// velocity, 0 nothing.
struct DisplayParams {
    int samplerate = 0;
    double begin = 0;
    double end = 0;
    int svel = 0;
    int units = 0;
};
int display_change_level(const DisplayParams& now, const DisplayParams& before);

// Timer interval of the measuring cycle for a frame rate: round(1000 / (5 * rate)), at least 1.
int timer_interval_ms(double frame_rate_hz);

} // namespace cycle
