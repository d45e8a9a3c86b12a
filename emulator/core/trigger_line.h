#pragma once
// A trigger wire between two emulated devices: one side puts pulses on it (clock times of the
// rising edges), the other takes those that have happened by a given time.
#include <cstdint>
#include <deque>
#include <vector>

namespace sonavix::emu {

class TriggerLine {
public:
    // A rising edge at at_us; pulses are kept in time order.
    void pulse(std::int64_t at_us);
    // Removes and returns the pulses at or before until_us, oldest first.
    std::vector<std::int64_t> take_until(std::int64_t until_us);
    // Time of the oldest pulse not taken, or -1.
    std::int64_t next_pulse_us() const { return pulses_.empty() ? -1 : pulses_.front(); }
    std::size_t pending() const { return pulses_.size(); }
    void clear() { pulses_.clear(); }

private:
    std::deque<std::int64_t> pulses_;
};

} // namespace sonavix::emu
