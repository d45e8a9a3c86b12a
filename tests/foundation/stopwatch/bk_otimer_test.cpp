#include "foundation/stopwatch/bk_otimer.h"

#include "platform/clock/clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using sonavix::ManualClock;
using sonavix::ScopedClock;

namespace {

// A clock that can be set anywhere, backwards included.
class SettableClock final : public sonavix::Clock {
public:
    std::int64_t now_us() const override { return now; }
    void sleep_us(std::int64_t us) override { now += us; }
    std::int64_t now = 5'000'000;
};

} // namespace

TEST(Stopwatch, ReadingsInTheirUnits)
{
    ManualClock clock;
    ScopedClock use(clock);
    o_timer t;
    t.init(100);
    EXPECT_EQ(t.laufz(), 0);
    EXPECT_EQ(t.difftime, 100);
    EXPECT_EQ(t.start, t.internzeit);
    clock.advance_us(1500);
    EXPECT_DOUBLE_EQ(t.lz(), 1500.0);
    EXPECT_EQ(t.laufz(), 1); // truncated
    EXPECT_EQ(t.lz_sec(), 0);
    clock.advance_us(2'498'500);
    EXPECT_DOUBLE_EQ(t.get_dt(), 2.5);
    EXPECT_EQ(t.lz_sec(), 2);
    t.init(0);
    EXPECT_EQ(t.lz(), 0.0);
}

TEST(Stopwatch, FreshStopwatchStartsAtCreation)
{
    ManualClock clock(1'000'000'000);
    ScopedClock use(clock);
    o_timer t;
    EXPECT_EQ(t.laufz(), 0);
}

TEST(Stopwatch, ClockRunningBackwardsNeverGivesNegativeTime)
{
    SettableClock clock;
    ScopedClock use(clock);
    o_timer t;
    t.init(0);
    clock.now -= 1000;
    EXPECT_EQ(t.get_dt(), 0.0);
    clock.now += 400;
    EXPECT_DOUBLE_EQ(t.lz(), 400.0); // measured from the lower reading
}

TEST(Stopwatch, IntervalTests)
{
    ManualClock clock;
    ScopedClock use(clock);
    o_timer t;

    t.init(0);
    EXPECT_TRUE(t.over_cont());
    t.init(-5);
    EXPECT_TRUE(t.over_cont());
    EXPECT_TRUE(t.over_cont());

    t.init(10);
    clock.advance_us(9999);
    EXPECT_FALSE(t.over_cont());
    EXPECT_FALSE(t.over());
    clock.advance_us(1);
    EXPECT_TRUE(t.over_cont());
    EXPECT_TRUE(t.over_cont()); // keeps running

    // over fires once per interval and restarts with the same interval.
    int fired = 0;
    for (int ms = 0; ms < 35; ++ms) {
        if (t.over())
            ++fired;
        clock.advance_us(1000);
    }
    EXPECT_EQ(fired, 4); // at 0 (already due), 10, 20, 30 ms
    EXPECT_EQ(t.difftime, 10);
}

TEST(Stopwatch, MarksAndDeltas)
{
    ManualClock clock;
    ScopedClock use(clock);
    o_timer t;
    t.init(0);
    clock.advance_us(2000);
    t.set_mp(0);
    clock.advance_us(3000);
    t.set_mp(10);
    const auto before = t.mp_ms;
    clock.advance_us(1000);
    t.set_mp(11); // out of range: ignored, nothing written past the marks
    t.set_mp(255);
    EXPECT_EQ(t.mp_ms, before);
    t.calc_deltas();
    EXPECT_EQ(t.dmp[0], 0);
    EXPECT_EQ(t.dmp[10], 3);
    EXPECT_EQ(t.dmp[5], -2); // unset mark 0 minus mark 0
}

TEST(Stopwatch, PauseWaitsOnTheClockAndLeavesTheReading)
{
    ManualClock clock;
    ScopedClock use(clock);
    o_timer t;
    t.init(50);
    const auto t0 = clock.now_us();
    t.Pause(0, false);
    t.Pause(-3, true);
    EXPECT_EQ(clock.now_us(), t0);

    t.Pause(1000, false);
    EXPECT_EQ(clock.now_us() - t0, 1000);
    t.Pause(0.5f, false); // a fraction of a microsecond still waits one
    EXPECT_EQ(clock.now_us() - t0, 1001);
    EXPECT_EQ(t.difftime, 50);
    EXPECT_EQ(t.internzeit, t0);
    EXPECT_EQ(t.laufz(), 1);
}

TEST(Stopwatch, PauseWithBreakHandlesPendingEvents)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ManualClock clock;
    ScopedClock use(clock);
    o_timer t;

    int handled = 0;
    QTimer::singleShot(0, [&] { ++handled; });
    const auto t0 = clock.now_us();
    t.Pause(1000, true);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(clock.now_us() - t0, 1000);

    // A long wait comes back for events between slices: an event posted by a handler inside
    // the wait is handled before the wait ends.
    QTimer::singleShot(0, [&] { ++handled; QTimer::singleShot(0, [&] { ++handled; }); });
    t.Pause(5000, true);
    EXPECT_EQ(handled, 3);

    // Without brk nothing is handled.
    QTimer::singleShot(0, [&] { ++handled; });
    t.Pause(1000, false);
    EXPECT_EQ(handled, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 4);
}
