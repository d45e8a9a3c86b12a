// The arithmetic of the sound-field scans: trigger spacing of a line, the sweep of an arc, the
// cells of a waterfall row, the basin limit, the final texts and the angle table's lines.
#include "app/sfs/sfs_rules.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(SfsRules, TriggerSpacingOfALine)
{
    struct Case {
        float expected;
        int pathsteps;
        bool ok;
        int trigsw, movesteps;
    } const cases[] = {
        // N shots need N - 1 spacings; the stage runs just those, so its N pulses are the N shots.
        {161, 40000, true, 250, 40000},
        {161, 1000, true, 6, 960},
        {161, -40000, true, 250, 40000}, // a line to the left
        {13, 6400, true, 533, 6396},     // 12 mm in 1 mm steps of 1875 nm
        {25, 6400, true, 266, 6384},     // the same in 0.5 mm steps
        {161, 100, false, 0, 0},         // finer than a motor step
        {161, 0, false, 0, 0},
        {1, 1000, false, 0, 0},          // one shot has no spacing
        {0, 1000, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathsteps);
        const sfs_trigger_plan p = sfs_plan_trigger(c.expected, c.pathsteps);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.trigsw, c.trigsw);
        EXPECT_EQ(p.movesteps, c.movesteps);
        if (c.ok)
            EXPECT_EQ(p.fak, 1.0f); // one row per pulse
        else
            EXPECT_FALSE(p.message.isEmpty());
    }
}

TEST(SfsRules, SweepOfAnArc)
{
    struct Case {
        float r, width, accuracy;
        double mdeg;
        bool ok;
        float half;
        int count, spacing;
        double increment;
    } const cases[] = {
        {10, 50, 0.5, 10, true, 35, 100, 70, 0.7},        // atan(2.5) = 68.2 degrees, limited to 35
        {100, 50, 0.5, 10, true, 14.036243f, 102, 28, 0.28}, // atan(0.25)
        {100, 50, 0.5, 200, true, 14.036243f, 142, 1, 0.2},  // less than two steps per increment: 1
        {0, 50, 0.5, 10, false, 0, 0, 0, 0},              // a radius of 0 has no half angle
        {10, 0, 0.5, 10, false, 0, 0, 0, 0},
        {10, 50, 0, 10, false, 0, 0, 0, 0},
        {10, 50, 0.5, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const sfs_arc a = sfs_angle_steps(c.r, c.width, c.accuracy, c.mdeg);
        ASSERT_EQ(a.ok, c.ok);
        if (!c.ok) {
            EXPECT_FALSE(a.message.isEmpty());
            continue;
        }
        EXPECT_NEAR(a.half_angle, c.half, 1e-4);
        EXPECT_EQ(a.count, c.count);
        EXPECT_EQ(a.spacing, c.spacing);
        EXPECT_NEAR(a.increment, c.increment, 1e-12);
        // The sweep covers the half angle on both sides, by less than one increment more.
        EXPECT_GE(a.count / 2 * a.increment, a.half_angle - 1e-9);
        EXPECT_LT(a.count / 2 * a.increment, a.half_angle + a.increment);
    }
}

TEST(SfsRules, CellsOfARow)
{
    EXPECT_EQ(sfs_row_cells(50, 0.5), 101);
    EXPECT_EQ(sfs_row_cells(20, 1), 21);
    EXPECT_EQ(sfs_row_cells(20, 0), 0);
    // The cell whose centre is nearest: round(x / accuracy + (cols - 1) / 2), halves to even;
    // the middle cell on 0, both ends on the half width; outside the row: -1.
    struct Case {
        double x;
        int cell;
    } const cases[] = {{0, 50},  {0.25, 50},  {0.5, 51},   {25, 100}, {25.3, -1}, {-25, 0},
                       {-25.25, 0}, {-25.5, -1}, {-26, -1}, {1e9, -1}, {NAN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(sfs_row_cell(c.x, 0.5f, 101), c.cell) << c.x;
    // Drawn over cols cells of the accuracy: each cell's centre lies on the positions it takes.
    const double half = sfs_row_half_extent(0.5f, 101);
    EXPECT_DOUBLE_EQ(half, 25.25);
    for (double x : {-25.0, -12.3, 0.0, 0.7, 24.9})
        EXPECT_NEAR(-half + (sfs_row_cell(x, 0.5f, 101) + 0.5) * 0.5, x, 0.25 + 1e-9) << x;
    std::vector<double> row = {0, 1, 0, 0, 3, 0};
    sfs_fill_row(row.data(), int(row.size()));
    EXPECT_EQ(row, (std::vector<double>{0, 1, 1, 1, 3, 3}));
}

TEST(SfsRules, BasinLimitAndDeltaLength)
{
    struct Case {
        double offset, depth;
        int scans;
        double want_depth, want_delta, want_length;
        bool reduced;
    } const cases[] = {
        {300, 150, 1, 100, 0, 400, true},
        {300, 150, 4, 100, 25, 400, true},
        {10, 20, 1, 20, 0, 30, false},
        {10, 20, 4, 20, 5, 30, false},
        {400, 5, 2, 0, 0, 400, true},
    };
    for (const Case& c : cases) {
        const sfs_basin b = sfs_check_basin(c.offset, c.depth, c.scans);
        EXPECT_DOUBLE_EQ(b.depth, c.want_depth);
        EXPECT_DOUBLE_EQ(b.delta, c.want_delta);
        EXPECT_DOUBLE_EQ(b.length, c.want_length);
        EXPECT_EQ(b.reduced, c.reduced);
    }
    EXPECT_EQ(sfs_basin_text(),
              QStringLiteral("Selected parameters are too large,\rthe maximum length is 400mm\r(keep in mind the line offset)\rParameter was adapted"));
}

TEST(SfsRules, SpeedIndexAndTexts)
{
    EXPECT_EQ(sfs_speed_code(100), 8);
    EXPECT_EQ(sfs_speed_code(30), 2); // 2.5 to even
    EXPECT_EQ(sfs_speed_code(6), 1);
    EXPECT_EQ(sfs_line_index(5, 1, 160), 5);
    EXPECT_EQ(sfs_line_index(0, -1, 160), 160);
    EXPECT_EQ(sfs_line_index(160, -1, 160), 0);
    EXPECT_EQ(sfs_line_index(170, -1, 160), 0);
    EXPECT_EQ(sfs_final_text(0, QStringLiteral("x")), QStringLiteral("Scan finished!"));
    EXPECT_EQ(sfs_final_text(1, QStringLiteral("no answer")), QStringLiteral("1: error moving to start position\r(no answer)"));
    EXPECT_EQ(sfs_final_text(2, QString()), QStringLiteral("2: endswitch while  moving to start position"));
    EXPECT_EQ(sfs_final_text(100, QString()), QStringLiteral("100: Scan canceled"));
    EXPECT_EQ(sfs_final_text(13, QString()), QStringLiteral("13: trigger could not be switched off, scan not evaluated"));
}

TEST(SfsRules, AngleTableLinesInBothLocales)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sfs_angle_line(50, -12.34f, 0.12345f, 33.784f), QStringLiteral("50,0\t-12,3\t0,123\t33,78"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(sfs_angle_line(50, -12.34f, 0.12345f, 33.784f), QStringLiteral("50.0\t-12.3\t0.123\t33.78"));
    EXPECT_EQ(sfs_angle_header(), QString::fromUtf8("rad [mm]\tangle [°] \tamp\tvel"));
    QLocale::setDefault(before);
}

} // namespace
