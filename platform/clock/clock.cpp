/*
 * Holds the process-wide clock pointer, which starts at the system's steady clock and can be
 * swapped atomically at run time.
 */
#include "platform/clock/clock.h"

#include <chrono>
#include <thread>

namespace sonavix {

std::int64_t SteadyClock::now_us() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep_us(std::int64_t us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

namespace {
SteadyClock steady_clock_instance;
std::atomic<Clock*> current_clock{&steady_clock_instance};
} // namespace

Clock& active_clock() { return *current_clock.load(std::memory_order_acquire); }

// Release pairs with the acquire in active_clock, so readers see a fully built clock.
void set_active_clock(Clock* c) { current_clock.store(c ? c : &steady_clock_instance, std::memory_order_release); }

} // namespace sonavix
