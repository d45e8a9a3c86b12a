#pragma once
// The process clock. Every wait, time-out and the virtual instrument's timing go through it,
// so tests can swap in a manual clock and a time-out of a second costs nothing.
#include <atomic>
#include <cstdint>

namespace sonavix {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds; the origin is arbitrary.
    virtual std::int64_t now_us() const = 0;
    // Waits the given time (a manual clock just advances).
    virtual void sleep_us(std::int64_t us) = 0;
};

// Steady clock of the system.
class SteadyClock final : public Clock {
public:
    std::int64_t now_us() const override;
    void sleep_us(std::int64_t us) override;
};

// Time that moves only when told to, or when someone sleeps on it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start_us = 1'000'000) : now_(start_us) {}
    std::int64_t now_us() const override { return now_.load(std::memory_order_acquire); }
    void sleep_us(std::int64_t us) override { advance_us(us); }
    void advance_us(std::int64_t us) { if (us > 0) now_.fetch_add(us, std::memory_order_acq_rel); }

private:
    std::atomic<std::int64_t> now_;
};

// The clock in use: the steady clock unless a test installed another one.
Clock& active_clock();
// Installs a clock (not owned); nullptr restores the steady clock.
void set_active_clock(Clock* c);

// Installs a clock for the lifetime of a scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) : previous_(&active_clock()) { set_active_clock(&c); }
    ~ScopedClock() { set_active_clock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

} // namespace sonavix
