#include "foundation/types/bkvar.h"

#include <gtest/gtest.h>

TEST(Bkvar, StartStateAndTables)
{
    EXPECT_FALSE(koenner);
    EXPECT_EQ(sizeof(complex_single), 8u);
    EXPECT_EQ(ddat{}.size(), 16385u);
    EXPECT_EQ(cdat{}.size(), 16385u);
    // Red in the low byte: the first channel is red, the fifth blue.
    EXPECT_EQ(channel_colors[0] & 0xFF, 0xE6);
    EXPECT_EQ(channel_colors[4], 0xFF0000);
    EXPECT_EQ(cursor_colors[10], 1127142);
    for (double v : zero_ddat)
        ASSERT_EQ(v, 0.0);
}
