// Axis scaling rules, series and axis property limits: no widgets.
#include "stagelib/diagram/k_diax_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the pure data side of the diagram: diax_scale_linear, the axis class TAchse and the
// series class TDaten. Each table row feeds one range through GetParam into the scaling function
// and compares the bounds, tick count and decimals it returns. The axis tests then go through
// TAchse::scale, which takes round bounds where they exist and otherwise the range as given.
// Setter limits are tested by writing a value outside the limit and reading it back, and OnChange
// is counted to tell which setters notify.
struct LinearCase {
    double lo, hi;
    double mn, mx;
    int ticks, decimals;
};

// Shown in the test's listing in place of the struct's raw bytes, padding included.
void PrintTo(const LinearCase& c, std::ostream* os) { *os << c.lo << " .. " << c.hi; }

class LinearScale : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearScale, GivesRoundBoundsTicksAndDecimals)
{
    const LinearCase c = GetParam();
    axis_scale s;
    // The fields of s are compared only after a success, so a refusal has to end the test here.
    ASSERT_TRUE(diax_scale_linear(c.lo, c.hi, s));
    EXPECT_NEAR(s.minimum, c.mn, 1e-12);
    EXPECT_NEAR(s.maximum, c.mx, 1e-12);
    EXPECT_EQ(s.tickanzahl, c.ticks);
    EXPECT_EQ(s.dezimalstellen, c.decimals);
}

// The tick count leaves out both ends. For -3..7 the step is 2, so -4..8 has ticks at -2, 0, 2, 4
// and 6, which makes 5. For 100..2000 the step is 500 counted from 100, giving 600, 1100 and 1600
// and the end 2100.
INSTANTIATE_TEST_SUITE_P(Table, LinearScale,
                         ::testing::Values(LinearCase{0, 5, 0, 5, 4, 0},            // plain
                                           LinearCase{-3, 7, -4, 8, 5, 0},          // 0 stays a tick
                                           LinearCase{7, -3, -4, 8, 5, 0},          // bounds in either order
                                           LinearCase{0.013, 0.047, 0.01, 0.05, 3, 2},
                                           LinearCase{0, 0, 0, 0.2, 0, 1},          // both zero
                                           LinearCase{5, 5, 5, 5.01, 0, 2},         // equal bounds
                                           LinearCase{-250, -10, -300, 0, 2, 0},
                                           LinearCase{100, 2000, 100, 2100, 3, 0}));

TEST(LinearScaleDegenerate, EndsOnSubnormalHugeAndNonFiniteBounds)
{
    const double sub = std::numeric_limits<double>::denorm_min();
    const double big = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Several of these once looped for ever; each now returns a usable scale or none.
    const double cases[][2] = {{sub, sub}, {-sub, -sub}, {-big, big}, {big, big}, {1e16, 1e16 + 4},
                               {0, sub},   {1e308, 1e308}, {-1e-300, 1e-300}, {nan, 1}, {0, inf}};
    // A refusal is accepted here; only a returned scale has to be finite and increasing. The calls
    // below the loop pin which outcome some of these ranges must have.
    for (const auto& c : cases) {
        axis_scale s;
        if (diax_scale_linear(c[0], c[1], s)) {
            EXPECT_TRUE(std::isfinite(s.minimum) && std::isfinite(s.maximum)) << c[0] << " " << c[1];
            EXPECT_GT(s.maximum, s.minimum) << c[0] << " " << c[1];
        }
    }
    axis_scale s;
    EXPECT_FALSE(diax_scale_linear(sub, sub, s));
    EXPECT_FALSE(diax_scale_linear(1e16, 1e16 + 4, s)); // steps of 1 vanish beside 1e16
    EXPECT_FALSE(diax_scale_linear(nan, 1, s));
    EXPECT_TRUE(diax_scale_linear(1e308, 1e308, s));
}

TEST(AxisScale, FallsBackToTheRangeWhenNoRoundBoundsExist)
{
    TAchse a;
    // The linear scaling refuses this range, so the axis takes the bounds unrounded. Both are
    // exact doubles, because neighbours near 1e16 are 2 apart, which is why the comparisons can be
    // exact.
    EXPECT_TRUE(a.scale(1e16, 1e16 + 4));
    EXPECT_EQ(a.Minimum(), 1e16);
    EXPECT_EQ(a.Maximum(), 1e16 + 4);
    const double sub = std::numeric_limits<double>::denorm_min();
    EXPECT_FALSE(a.scale(sub, sub)); // unchanged
    EXPECT_EQ(a.Minimum(), 1e16);
    EXPECT_FALSE(a.scale(std::nan(""), 3));
}

TEST(AxisScale, LogarithmicMaximumIsTheNextPowerOfTen)
{
    TAchse a;
    a.set_Art(logarithmisch);
    // The logarithmic axis starts at 1 although 0 is passed. 250 rises to 1000, and the two ticks
    // are the decades between the ends, 10 and 100.
    a.scale(0, 250);
    EXPECT_EQ(a.Minimum(), 1);
    EXPECT_EQ(a.Maximum(), 1000);
    EXPECT_EQ(a.Tickanzahl(), 2);
    EXPECT_EQ(a.Dezimalstellen(), 0);
    // A maximum that is already a power of ten stays and does not move on to 10000.
    a.scale(0, 1000);
    EXPECT_EQ(a.Maximum(), 1000);
    // The axis spans at least one decade, 1..10, which leaves no tick between the ends.
    a.scale(0, 0.5);
    EXPECT_EQ(a.Maximum(), 10);
    EXPECT_EQ(a.Tickanzahl(), 0);
}

TEST(AxisScale, ReportsWhetherTheRangeChanged)
{
    TAchse a; // 0..5
    int notified = 0;
    a.OnChange = [&] { ++notified; };
    // 0.5..4.5 rounds out to the 0..5 the axis already has, so nothing changed.
    EXPECT_FALSE(a.scale(0.5, 4.5));
    EXPECT_TRUE(a.scale(0, 6));
    EXPECT_GT(notified, 0);
}

TEST(AxisProperties, AreLimited)
{
    TAchse a;
    a.set_Tickanzahl(40);
    EXPECT_EQ(a.Tickanzahl(), 28);
    a.set_Tickanzahl(-2);
    EXPECT_EQ(a.Tickanzahl(), 0);
    a.set_Dezimalstellen(7);
    EXPECT_EQ(a.Dezimalstellen(), 4);
    a.set_Ticklaenge(30);
    EXPECT_EQ(a.Ticklaenge(), 20);
    a.set_Tickbreite(9);
    EXPECT_EQ(a.Tickbreite(), 4);
    a.set_Linienbreite(9);
    EXPECT_EQ(a.Linienbreite(), 5);
    a.set_Zwischenticks(-3);
    EXPECT_EQ(a.Zwischenticks(), 0);
    // -2 is set while the axis is still linear; switching to logarithmic must raise it to 1, and
    // later values below 1 are held there too.
    a.set_Minimum(-2);
    a.set_Art(logarithmisch);
    EXPECT_EQ(a.Minimum(), 1);
    a.set_Minimum(0.5);
    EXPECT_EQ(a.Minimum(), 1);
    int notified = 0;
    // The hook is set only now, so the setters above do not count.
    a.OnChange = [&] { ++notified; };
    a.set_show_numbers(false);
    EXPECT_EQ(notified, 0);
}

TEST(AxisOrder, SwapsAndSeparatesEqualBounds)
{
    TAchse a;
    // The setters accept a minimum above the maximum; put_in_order is what restores the order.
    a.set_Minimum(7);
    a.set_Maximum(3);
    a.put_in_order();
    EXPECT_EQ(a.Minimum(), 3);
    EXPECT_EQ(a.Maximum(), 7);
    a.set_Maximum(3);
    a.put_in_order();
    EXPECT_DOUBLE_EQ(a.Maximum(), 3.01);
    // A fixed 0.01 would vanish beside 1e300, so the gap between equal bounds must grow with their
    // size.
    a.set_Minimum(1e300);
    a.set_Maximum(1e300);
    a.put_in_order();
    EXPECT_GT(a.Maximum(), a.Minimum());
}

TEST(Series, LimitsCountRangeWidthAndStep)
{
    TDaten d;
    EXPECT_FALSE(d.visible());
    EXPECT_EQ(d.Color(), sonavix::clRed);
    d.set_Punktanzahl(20000);
    EXPECT_EQ(d.Punktanzahl(), 16383);
    EXPECT_EQ(d.startp(), 0);
    EXPECT_EQ(d.stopp(), 16383);
    d.set_Punktanzahl(10);
    // The stop index cannot pass the point count, so 20 becomes 10.
    d.set_stopp(20);
    EXPECT_EQ(d.stopp(), 10);
    d.set_Breite(0);
    EXPECT_EQ(d.Breite(), 1);
    d.set_Breite(9);
    EXPECT_EQ(d.Breite(), 5);
    d.set_Drawfak(0);
    EXPECT_EQ(d.Drawfak(), 1);
}

TEST(Series, FindsPositionsAndRanges)
{
    TDaten d;
    d.set_Punktanzahl(5);
    for (int i = 0; i < 5; ++i) {
        d.x[std::size_t(i)] = i * 2.0;
        d.y[std::size_t(i)] = (i - 2) * (i - 2);
    }
    d.y[10] = 99; // beyond the count: not part of any range
    // The x values are 0, 2, 4, 6, 8. The result is the first index whose x is greater than the
    // argument: 3 gives index 2, and 8 gives 5, the count, because no point lies beyond it.
    EXPECT_EQ(d.get_xpos(3), 2);
    EXPECT_EQ(d.get_xpos(-1), 0);
    EXPECT_EQ(d.get_xpos(8), 5);
    double lo = 1, hi = 1;
    d.minmax_y(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 4);
    // The inverted start values ensure that both bounds have to come from the data, here y[1] = 1
    // and y[2] = 0.
    lo = 100, hi = -100;
    d.minmax_y_between(1, 2, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    lo = 100, hi = -100;
    d.minmax_y_between(-5, 1 << 20, lo, hi); // clipped to the array
    // The 99 at index 10 is found because this range is limited by the array and not by the point
    // count of 5.
    EXPECT_EQ(hi, 99);
}

TEST(Series, NotifiesOnLookChangesOnly)
{
    TDaten d;
    int n = 0;
    d.OnChange = [&] { ++n; };
    d.set_Color(0);
    d.set_visible(true);
    d.set_lineStyle(Punkt);
    d.set_Style(Qt::DashLine);
    d.set_Breite(2);
    EXPECT_EQ(n, 5);
    // Count, start, stop and step change the data range without calling OnChange, so the counter
    // stays at 5.
    d.set_Punktanzahl(3);
    d.set_startp(1);
    d.set_stopp(2);
    d.set_Drawfak(2);
    EXPECT_EQ(n, 5);
}

} // namespace
