#include "app/cycle/cycle_rules.h"

#include <gtest/gtest.h>

using namespace cycle;

TEST(CycleRules, FrameDueAtTenPercentMargin)
{
    EXPECT_TRUE(frame_due(45455, 20));  // 45455 + 4545.5 >= 50000
    EXPECT_FALSE(frame_due(45454, 20));
    EXPECT_TRUE(frame_due(100000, 10) && !frame_due(1000, 10));
    EXPECT_FALSE(frame_due(1e9, 0));    // no frame rate: never due
}

TEST(CycleRules, MissesWithInternalTrigger)
{
    // Nothing comes: the first two misses say "not all data", the third and later "no data";
    // the sixth recovers and the count starts again, so the next recovery comes five later.
    int misses = 0;
    std::vector<int> texts;
    std::vector<int> recovered_at;
    for (int tick = 1; tick <= 12; ++tick) {
        const MissOutcome o = judge_fetch(-1, 500, false, false, misses);
        misses = o.miss_count;
        texts.push_back(o.text);
        if (o.recover)
            recovered_at.push_back(tick);
    }
    EXPECT_EQ(texts[0], 3);
    EXPECT_EQ(texts[1], 3);
    EXPECT_EQ(texts[2], 2);
    EXPECT_EQ(recovered_at, (std::vector<int>{6, 12}));
    // One complete fetch resets the count and closes the message.
    const MissOutcome ok = judge_fetch(500, 500, false, false, 4);
    EXPECT_EQ(ok.miss_count, 0);
    EXPECT_TRUE(ok.close_message);
}

TEST(CycleRules, MissesWithExternalTriggerAndDuringScans)
{
    int misses = 0;
    for (int tick = 1; tick <= 6; ++tick) {
        const MissOutcome o = judge_fetch(-1, 500, true, false, misses);
        misses = o.miss_count;
        EXPECT_EQ(o.text, tick == 6 ? 1 : 0) << tick;
        EXPECT_FALSE(o.recover);
    }
    // During a scan no texts, but the recovery still runs.
    misses = 0;
    bool recovered = false;
    for (int tick = 1; tick <= 6; ++tick) {
        const MissOutcome o = judge_fetch(-1, 500, false, true, misses);
        misses = o.miss_count;
        EXPECT_EQ(o.text, 0);
        recovered = recovered || o.recover;
    }
    EXPECT_TRUE(recovered);
    // More samples than expected: a miss without a text.
    EXPECT_EQ(judge_fetch(600, 500, false, false, 0).text, 0);
}

TEST(CycleRules, FrameRateSnapsToPrfDivisors)
{
    struct Case {
        int prf, old_rate, requested, expect;
    } cases[] = {
        {60, 20, 21, 30}, // 21..23 still give 20; the walk goes on to divisor 2
        {60, 20, 19, 15}, // down to divisor 4
        {60, 30, 50, 30}, // 60 exceeds the maximum 50: 30 stays
        {60, 20, 20, 20}, // no step
        {500, 20, 25, 25},
        {10, 10, 1, 1},
        {60, 1, -5, 1},   // a walk below 1 never divides by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap_frame_rate(c.prf, c.old_rate, c.requested, 50), c.expect) << c.prf << " " << c.old_rate << " " << c.requested;
}

TEST(CycleRules, DisplayChangeLevelsAndTimerInterval)
{
    const DisplayParams base{1, 0, 50, 1480, 0};
    auto with = [&](auto f) {
        DisplayParams p = base;
        f(p);
        return display_change_level(p, base);
    };
    EXPECT_EQ(display_change_level(base, base), 0);
    EXPECT_EQ(with([](DisplayParams& p) { p.svel = 1500; }), 1);
    EXPECT_EQ(with([](DisplayParams& p) { p.units = 1; }), 2);
    EXPECT_EQ(with([](DisplayParams& p) { p.samplerate = 0; p.units = 1; }), 3);
    EXPECT_EQ(with([](DisplayParams& p) { p.end = 60; p.samplerate = 0; }), 4);
    EXPECT_EQ(timer_interval_ms(10), 20);
    EXPECT_EQ(timer_interval_ms(25), 8);
    EXPECT_EQ(timer_interval_ms(1000), 1);  // never 0 ms
    EXPECT_EQ(timer_interval_ms(0), 1000);
}
