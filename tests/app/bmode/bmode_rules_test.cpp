// The numbers of the runs: lines, motor steps and trigger spacing, the ring lengths of the three
// run kinds, the stops of step-and-shoot, the lost-shot rule and the outcome texts.
#include "app/bmode/bmode_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace bmode;

TEST(BmodeRules, LinesStepsAndSpacing)
{
    struct Case {
        double w, a;
        int m;
        int lines, steps, spacing;
    } cases[] = {
        // N shots lie N - 1 spacings apart: the first pulse comes at the start of the move.
        {100, 1, 50000, 101, 2000, 20},     // 2000 steps per 100 mm
        {100, 1, 1875, 101, 53333, 533},    // 1/16 micro-steps of a 6 mm pitch
        {10, 3, 1875, 4, 5333, 1777},
        {10, 4, 1875, 3, 5333, 2666},       // 2.5 rounds to 2
        {10, 25, 1875, 1, 5333, 5333},      // line wider than the path
        {100, 1, 0, 101, 0, 0},             // no step distance known
        {0, 1, 1875, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const run_quantities q = quantities(c.w, c.a, c.m);
        EXPECT_EQ(q.lines, c.lines) << c.w << " / " << c.a;
        EXPECT_EQ(q.steps, c.steps) << c.w << " / " << c.a;
        EXPECT_EQ(q.spacing, c.spacing) << c.w << " / " << c.a;
    }
}

TEST(BmodeRules, RingLengthsOfTheRunKinds)
{
    // Free B-scan and M-scan: the ring holds the image's seconds of shots per channel.
    EXPECT_EQ(free_ring_rows(60, 20, 1), 1200);
    EXPECT_EQ(free_ring_rows(60, 20, 2), 600);
    EXPECT_EQ(free_ring_rows(30, 1, 0), 30);

    // Continuous: a row for every pulse of the move, the start pulse included.
    bool raised = true;
    run_quantities q = continuous_quantities(100, 1, 50000, &raised);
    EXPECT_FALSE(raised);
    EXPECT_EQ(continuous_pulses(q), 101); // one pulse per line, the last at the path's end
    EXPECT_EQ(continuous_ring_rows(q), 101);
    q = continuous_quantities(100, 1, 1875, &raised);
    EXPECT_EQ(continuous_pulses(q), 101); // 53333 / 533: the last 33 steps give no pulse
    EXPECT_EQ(continuous_ring_rows(q), 101);
    q = continuous_quantities(10, 0.05, 1875, &raised); // finer than N steps a line: more pulses
    EXPECT_EQ(q.spacing, 26);
    EXPECT_EQ(continuous_pulses(q), 5333 / 26 + 1);

    // Fewer lines than the ring's minimum are raised, said so, and the spacing follows.
    q = continuous_quantities(10, 25, 1875, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(q.lines, ring_min_rows);
    EXPECT_EQ(q.spacing, 592);
    EXPECT_EQ(continuous_ring_rows(q), 10);
}

TEST(BmodeRules, StepAndShootStopsAreTheImageColumns)
{
    EXPECT_EQ(shoot_positions(10, 3, 1), (std::vector<int>{0, 3000000, 6000000, 9000000}));
    EXPECT_EQ(shoot_positions(10, 3, -1), (std::vector<int>{0, -3000000, -6000000, -9000000}));
    // As many stops as image columns, round(w / a) + 1, also where the path does not divide.
    EXPECT_EQ(shoot_positions(10, 4, 1), (std::vector<int>{0, 4000000, 8000000}));
    EXPECT_EQ(shoot_positions(10, 6, 1).size(), 3u);
    EXPECT_EQ(shoot_positions(10, 25, 1), (std::vector<int>{0}));
    EXPECT_EQ(shoot_positions(100, 1, 1).size(), std::size_t(quantities(100, 1, 1).lines));
}

TEST(BmodeRules, ReplayTakesTheRowRecordedWhereTheShotLies)
{
    struct Case {
        double travel;
        int index;
        double row_travel;
        long long rows;
        bool repeat;
        long long row;
    } cases[] = {
        {40, 40, 1 / 3.0, 301, true, 120},   // a row every third of a mm
        {-40, 40, 1 / 3.0, 301, true, 120},  // to the left: the distance travelled
        {0.95 * 7, 7, 1 / 3.0, 301, true, 20}, // 19.95 rounds to 20
        {100, 100, 1 / 3.0, 301, false, 300},
        {101, 101, 1 / 3.0, 301, false, -1}, // past the recording
        {101, 101, 1 / 3.0, 301, true, 2},   // which starts over with repeat
        {40, 7, 0, 301, true, 7},            // travel not recorded: one row per shot
        {40, 7, -10, 301, true, 7},          // a header's default reserve
        {40, 12, 0, 10, true, 2},
        {40, 12, 0, 10, false, -1},
        {40, 7, 1, 0, true, -1},             // no rows
        {std::nan(""), 7, 1, 301, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replay_row(c.travel, c.index, c.row_travel, c.rows, c.repeat), c.row)
            << c.travel << " mm, shot " << c.index << ", " << c.row_travel << " mm a row, " << c.rows << " rows";
}

TEST(BmodeRules, LostShotsAndShortPath)
{
    EXPECT_TRUE(too_many_lost(90, 101));  // 90 < 101 - 10.1
    EXPECT_FALSE(too_many_lost(91, 101));
    EXPECT_TRUE(too_many_lost(0, 10));
    EXPECT_FALSE(too_many_lost(9, 10));
    EXPECT_TRUE(path_short(99.8, 100));
    EXPECT_FALSE(path_short(99.95, 100));
}

TEST(BmodeRules, OutcomeTexts)
{
    EXPECT_EQ(state_report(st_ok), QStringLiteral("Ok, scan finished\rmoving back to start point"));
    EXPECT_EQ(state_report(st_canceled), QStringLiteral("error: 5\rscan canceled\rNow moving back to start point"));
    EXPECT_EQ(state_report(st_lost), QStringLiteral("error: 3\rmore than 10% Ascans lost!\rNow moving back to start point"));
    EXPECT_EQ(state_text(st_short), QStringLiteral("not the complete path was moved!\r(check end point switch)"));
    EXPECT_EQ(state_text(st_move), QStringLiteral("error moving the path"));
    EXPECT_EQ(state_text(st_measure), QStringLiteral("error during measurement"));
}

} // namespace
