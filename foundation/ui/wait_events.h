#pragma once
// The one way to wait while the user keeps control (freeze, single shot, a run's break, a replay
// that runs until it is stopped, an outside program): the thread sleeps until an event comes or
// the wake-up timer fires, and only then asks whether the wait is over. A loop around
// processEvents with a time limit would return at once on an empty queue and spin a core.
#include <functional>

namespace sonavix {

// Lets events run until over() holds and returns the number of turns it took. Between events
// the thread sleeps; a timer wakes it every wake_ms for conditions that no event announces.
int wait_events(const std::function<bool()>& over, int wake_ms = 100);

} // namespace sonavix
