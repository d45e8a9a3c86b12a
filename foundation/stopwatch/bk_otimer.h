#pragma once
// High-resolution stopwatch over the process clock (sonavix::active_clock()).
// Readings in microseconds (lz), milliseconds (laufz) or seconds (lz_sec); the interval that
// over and over_cont test is given in milliseconds.
#include <array>
#include <cstdint>

class o_timer {
public:
    // Starts at once with an interval of 0 ms, so a fresh stopwatch never reads the time since
    // the clock's origin.
    o_timer();

    // Restarts the measurement; the interval becomes diff_ms.
    void init(int diff_ms);
    // Elapsed seconds since the start; never negative (a clock running backwards restarts it).
    double get_dt();
    // Elapsed microseconds.
    double lz();
    // Elapsed milliseconds, truncated.
    std::int64_t laufz();
    // Elapsed seconds, truncated.
    std::int64_t lz_sec();
    // True once the interval has passed; the stopwatch keeps running.
    bool over_cont();
    // As over_cont, but restarts the stopwatch (same interval) when true.
    bool over();
    // Stores the elapsed milliseconds as mark nr (0..10); other numbers are ignored.
    void set_mp(std::uint8_t nr);
    // dmp[i] := mp_ms[i] - mp_ms[0].
    void calc_deltas();
    // Waits zeit microseconds on the process clock; with brk the GUI's pending events are
    // handled meanwhile (handlers may run inside the wait). zeit <= 0 returns after one pass.
    // Does not touch the stopwatch's own reading.
    void Pause(float zeit, bool brk);

    static constexpr int mark_count = 11;

    std::int64_t internzeit = 0; // clock reading (us) at the start of the current measurement
    std::array<std::int64_t, mark_count> mp_ms{}; // marks: elapsed ms stored by set_mp
    std::array<std::int64_t, mark_count> dmp{};   // mark differences from calc_deltas
    std::int64_t difftime = 0;   // the interval, ms
    std::int64_t start = 0;      // clock reading (us) when init last ran

    // Counts per second of the clock readings kept in internzeit and start.
    static constexpr double frequency = 1000000.0;
};
