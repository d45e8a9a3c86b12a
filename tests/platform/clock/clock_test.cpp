/*
 * Swaps a manual clock in for one scope, and checks that the default clock advances at least as
 * far as a sleep asks.
 */
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

using namespace sonavix;

TEST(Clock, ManualClockMovesOnlyWhenToldOrSleptOn)
{
    ManualClock manual(500);
    {
        ScopedClock scope(manual);
        EXPECT_EQ(active_clock().now_us(), 500);
        active_clock().sleep_us(1'000'000);
        EXPECT_EQ(active_clock().now_us(), 1'000'500);
        manual.advance_us(-5); // time never runs back
        EXPECT_EQ(active_clock().now_us(), 1'000'500);
    }
    // Leaving the block ended the scope, so the manual clock is no longer active.
    EXPECT_NE(&active_clock(), &manual);
}

TEST(Clock, SteadyClockIsMonotonic)
{
    const auto a = active_clock().now_us();
    active_clock().sleep_us(1000);
    EXPECT_GE(active_clock().now_us() - a, 1000);
}
