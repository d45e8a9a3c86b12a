/*
 * Sorts pulse times on insertion, so that take_until() can stop at the first later one; equal
 * times stay separate pulses.
 */
#include "emulator/core/trigger_line.h"

#include <algorithm>

namespace sonavix::emu {

void TriggerLine::pulse(std::int64_t at_us)
{
    pulses_.insert(std::upper_bound(pulses_.begin(), pulses_.end(), at_us), at_us);
}

std::vector<std::int64_t> TriggerLine::take_until(std::int64_t until_us)
{
    std::vector<std::int64_t> out;
    while (!pulses_.empty() && pulses_.front() <= until_us) {
        out.push_back(pulses_.front());
        pulses_.pop_front();
    }
    return out;
}

} // namespace sonavix::emu
