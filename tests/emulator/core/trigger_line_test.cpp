#include "emulator/core/trigger_line.h"

#include <gtest/gtest.h>

using sonavix::emu::TriggerLine;

TEST(TriggerLine, PulsesComeOutInTimeOrderUpToTheAskedTime)
{
    TriggerLine line;
    line.pulse(300);
    line.pulse(100);
    line.pulse(200);
    line.pulse(200);
    EXPECT_EQ(line.next_pulse_us(), 100);
    EXPECT_EQ(line.take_until(200), (std::vector<std::int64_t>{100, 200, 200}));
    EXPECT_EQ(line.pending(), 1u);
    EXPECT_TRUE(line.take_until(299).empty());
    EXPECT_EQ(line.take_until(300), (std::vector<std::int64_t>{300}));
    EXPECT_EQ(line.next_pulse_us(), -1);
}
