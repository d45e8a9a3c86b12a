#include "foundation/ui/wait_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace sonavix {

int wait_events(const std::function<bool()>& over, int wake_ms)
{
    // Without an application no event could ever end the wait.
    if (!QCoreApplication::instance())
        return 0;
    QTimer wake; // its time-out is the wake-up itself: nothing needs to hear it
    wake.setInterval(std::max(1, wake_ms));
    wake.start();
    int turns = 0;
    while (!over()) {
        // Without a time limit this sleeps until something is there to process.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ++turns;
    }
    return turns;
}

} // namespace sonavix
