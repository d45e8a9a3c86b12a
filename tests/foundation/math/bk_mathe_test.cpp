/*
 * Pins the results of the array, histogram and angle helpers in o_math, and of the accumulators
 * o_mw, TLinearRegression and mw_stat, mostly at their edges. Index ranges include both ends and
 * are clipped to the array. What stands for "no result" differs between functions: 0, 1, -1, the
 * start index, infinities or NaN, so callers have to know which one applies. The accumulators keep
 * state between calls, so the order of the steps in their tests matters.
 */
#include "foundation/math/bk_mathe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
const float inf_f = std::numeric_limits<float>::infinity();
const float nan_f = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(MathPowers, Next2potAndNear2pot)
{
    o_math m;
    // A power of two comes back unchanged, even 32768, while 20000 gives 16384, so the result can
    // be smaller than the input. Zero and negative values pass through.
    const std::pair<int, int> next[] = {{1000, 1024}, {1024, 1024}, {1, 1}, {3, 4}, {16383, 16384},
                                        {20000, 16384}, {32768, 32768}, {0, 0}, {-7, -7}};
    for (auto [in, out] : next)
        EXPECT_EQ(m.next2pot(in), out) << in;

    struct Near {
        int value;
        Tstate wohin;
        int result;
    };
    // nega does not simply mean the next power below: 1000 gives 512, but 513 gives 256 and not
    // 512.
    const Near near[] = {
        {1000, Tstate::zero, 1024}, {1000, Tstate::nega, 512}, {1000, Tstate::posi, 1024},
        {513, Tstate::nega, 256},   {600, Tstate::zero, 512},  {768, Tstate::zero, 512}, // tie: lower
        {769, Tstate::zero, 1024},
    };
    for (const auto& c : near)
        EXPECT_EQ(m.near2pot(c.value, c.wohin), c.result) << c.value;
}

// The last argument selects the band: 1 passes what lies between 20 and 80, -1 passes what lies
// outside. On an edge the result is half, the other edge being too far away to matter.
TEST(MathArrays, TanhBand)
{
    o_math m;
    EXPECT_NEAR(m.tanh_filter(50, 20, 80, 1, 1), 1.0f, 1e-6);
    EXPECT_NEAR(m.tanh_filter(50, 20, 80, 1, -1), 0.0f, 1e-6);
    EXPECT_NEAR(m.tanh_filter(5, 20, 80, 1, 1), 0.0f, 1e-6);
    EXPECT_NEAR(m.tanh_filter(95, 20, 80, 1, -1), 1.0f, 1e-6);
    EXPECT_NEAR(m.tanh_filter(20, 20, 80, 5, 1), 0.5f, 1e-6); // on an edge
}

TEST(MathArrays, MinMaxAndPeakStayInsideTheArray)
{
    o_math m;
    Arrsingle d = {3, -2, 7, 7, 1};
    float lo = 0, hi = 0;
    m.pget_minmax(&d, 1, 3, &lo, &hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 7);
    // An empty range leaves the minimum above the maximum, which lets a caller recognise it.
    m.pget_minmax(&d, 3, 2, &lo, &hi);
    EXPECT_EQ(lo, inf_f);
    EXPECT_EQ(hi, -inf_f);
    m.pget_minmax(&d, -10, 1000, &lo, &hi); // clipped to 0..4
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 7);

    EXPECT_EQ(m.pget_imax(0, 4, &d), 2); // first of two equal maxima
    EXPECT_EQ(m.pget_imax(3, 1, &d), 3);
    EXPECT_EQ(m.pget_imax(4, 60000, &d), 4);
    EXPECT_EQ(m.pget_imax(9, 60000, &d), 9); // nothing inside: a, nothing read
}

// The index comes from the distance to the first value divided by the step, so the values must be
// equally spaced. Here x[i] = 100 + 0.5 i.
TEST(MathArrays, XtoiEquallySpaced)
{
    o_math m;
    Arrsingle x;
    for (int i = 0; i <= 10; ++i)
        x.push_back(100.0f + 0.5f * static_cast<float>(i));
    Arrsingle flat(5, 2.0f);
    struct Case {
        float xin;
        int a, b;
        const Arrsingle* px;
        int result;
    };
    // 101.2 is 2.4 steps and gives 2. Ties go to the even index: 2.5 steps give 2, 3.5 give 4.
    // Values outside end at a or b and NaN gives a, but a range without at least two points gives
    // 0, not a.
    const Case cases[] = {
        {101.0f, 0, 10, &x, 2},     {101.2f, 0, 10, &x, 2},   {101.25f, 0, 10, &x, 2}, // 2.5 ties to 2
        {101.75f, 0, 10, &x, 4},    {90.0f, 2, 10, &x, 2},    {200.0f, 0, 8, &x, 8},
        {1e30f, 0, 10, &x, 10},     {-1e30f, 3, 10, &x, 3},   {nan_f, 3, 10, &x, 3},
        {101.0f, 5, 5, &x, 0},      {101.0f, 6, 2, &x, 0},    {2.0f, 1, 4, &flat, 1}, // step 0
        {104.0f, 0, 1000, &x, 8},   {101.0f, -5, 10, &x, 2},  {101.0f, 0, 10, nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.xtoi(c.xin, c.a, c.b, c.px), c.result) << c.xin << " " << c.a << ".." << c.b;
}

TEST(MathArrays, Xtoi2Ascending)
{
    o_math m;
    Arrsingle x = {0, 1, 1, 1, 4, 9, 16};
    struct Case {
        float xin;
        int a, b;
        int result;
    };
    // At or below x[a] the result is a, at or above x[b] it is b. Between them it is the i with
    // x[i] < xin <= x[i + 1]: 5 lies between 4 and 9 and gives 4, while 4 itself gives 3. Among
    // equal values the first bracket wins, so 1 gives 0. A range with nothing to read gives 1.
    const Case cases[] = {
        {5, -1, 6, 1},  {5, 0, -1, 1},  {5, 7, 9, 1},    // nothing read
        {-3, 0, 6, 0},  {0, 0, 6, 0},   {20, 0, 6, 6},  {16, 0, 6, 6},
        {5, 0, 6, 4},   {4, 0, 6, 3},   {1, 0, 6, 0},   {0.5f, 0, 6, 0}, // first bracket
        {10, 2, 5, 5},  {2, 2, 5, 3},   {10, 0, 100, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.xtoi2(c.xin, c.a, c.b, &x), c.result) << c.xin << " " << c.a << ".." << c.b;
}

TEST(MathHistogram, MeanRekursiv)
{
    o_math m;
    Arrsingle px = {1, 2, 3, 10};
    Arrsingle py = {1, 1, 1, 1};
    // The plain mean is 4, and with equal weights any selection that still held the 10 would
    // average at least 4. The 2.5 shows that this outlier was left out.
    EXPECT_FLOAT_EQ(m.mean_rekursiv(4, 50, 1, 0, &px, &py), 2.5f);
    EXPECT_FLOAT_EQ(m.mean_rekursiv(4, 50, 1, -1, &px, &py), 2.0f); // window from below the mean
    EXPECT_FLOAT_EQ(m.mean_rekursiv(4, 50, 1, 1, &px, &py), 10.0f); // from above

    // Each bin enters one time more than its rounded weight.
    Arrsingle qx = {1, 3};
    Arrsingle qy = {1, 3};
    // Weights 1 and 3 count as 2 and 4: (2 * 1 + 4 * 3) / 6 = 14 / 6, where the plain weighted
    // mean would be 2.5.
    EXPECT_FLOAT_EQ(m.mean_rekursiv(2, 1000, 1, 0, &qx, &qy), 14.0f / 6.0f);

    // No weight anywhere, or no bins: 0.
    Arrsingle zero = {0, -1, 0, 0};
    EXPECT_EQ(m.mean_rekursiv(4, 50, 1, 0, &px, &zero), 0.0f);
    EXPECT_EQ(m.mean_rekursiv(0, 50, 1, 0, &px, &py), 0.0f);
    // anz beyond the arrays is clipped.
    EXPECT_FLOAT_EQ(m.mean_rekursiv(400, 50, 1, 0, &px, &py), 2.5f);
}

// If the pass limit were lost, this test would hang instead of failing.
TEST(MathHistogram, MeanRekursivEndsWhenItNeverSettles)
{
    o_math m;
    Arrsingle px = {1, 2, 3, 10};
    Arrsingle py = {1, 1, 1, 1};
    // A negative cancel limit is never reached: the pass limit ends it.
    EXPECT_FLOAT_EQ(m.mean_rekursiv(4, 50, -1, 0, &px, &py), 2.5f);
    // A huge weight enters as a count, not one by one.
    Arrsingle hy = {1e30f, 1, 0, 0};
    EXPECT_NEAR(m.mean_rekursiv(4, 50, 1, 0, &px, &hy), 1.0f, 1e-6);
}

TEST(MathHistogram, HistVarianz)
{
    o_math m;
    Arrsingle px = {1, 2, 3, 4};
    Arrsingle py = {1, 2, 1, 0};
    // Squared distances from the given mean 2, divided by the sum of the weights and not by one
    // less: (1 * 1 + 2 * 0 + 1 * 1) / 4 = 0.5.
    EXPECT_DOUBLE_EQ(m.hist_varianz(2, 0, 0, 3, &px, &py), 0.5);
    Arrsingle tie = {2.5f, -3, 1.4f, 0}; // 2.5 -> 2, negative and 1.4 -> 1
    // The negative weight adds nothing to the divisor, which is 2 + 1 = 3.
    EXPECT_DOUBLE_EQ(m.hist_varianz(2, 0, 0, 3, &px, &tie), (2.0 * 1 + 1.0 * 1) / 3.0);
    Arrsingle none = {0, 0, 0.4f, -2};
    // Every weight rounds to zero or is negative. A variance cannot be negative, so -1 is free to
    // mean that there is none.
    EXPECT_EQ(m.hist_varianz(2, 0, 0, 3, &px, &none), -1);
    EXPECT_EQ(m.hist_varianz(2, 0, 3, 2, &px, &py), -1);
    EXPECT_DOUBLE_EQ(m.hist_varianz(2, 0, -4, 99, &px, &py), 0.5); // clipped
}

TEST(MathSmall, SignAndAngles)
{
    o_math m;
    EXPECT_EQ(m.Sign(-0.1), -1);
    EXPECT_EQ(m.Sign(0.0), 0);
    EXPECT_EQ(m.Sign(7.0), 1);
    EXPECT_DOUBLE_EQ(m.grad(std::numbers::pi), 180.0);
    EXPECT_DOUBLE_EQ(m.bogenmass(90.0), std::numbers::pi / 2);
    // The first argument gives the direction: 1 turns radians into degrees, 0 degrees into
    // radians.
    EXPECT_DOUBLE_EQ(m.rad_grad(1, std::numbers::pi / 4), 45.0);
    EXPECT_DOUBLE_EQ(m.rad_grad(0, 45.0), std::numbers::pi / 4);
}

TEST(MovingMean, NewestValuesAndCapacity)
{
    o_mw w;
    w.clear(3);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        w.add(v);
    EXPECT_EQ(w.aktanz, 3);
    // Index 1 holds the newest value and older ones follow.
    EXPECT_EQ(w.mwa[1], 4.0);
    EXPECT_EQ(w.mwa[4], 0.0); // the oldest was dropped, not kept past the capacity
    EXPECT_DOUBLE_EQ(w.get(3), 3.0);
    // get() also sets stdev for the values it has just used, so stdev must be read before the next
    // get(). For 4, 3, 2 it is sqrt(2 / 2) = 1; a single value has no deviation and gives NaN.
    EXPECT_DOUBLE_EQ(w.stdev, 1.0);
    EXPECT_DOUBLE_EQ(w.get(1), 4.0);
    EXPECT_TRUE(std::isnan(w.stdev));
    EXPECT_TRUE(std::isnan(w.get(0)));
    EXPECT_TRUE(std::isnan(w.stdev));

    w.clear(5);
    w.add(2);
    EXPECT_DOUBLE_EQ(w.get(2), 1.0); // a missing value counts as 0

    w.clear(100000);
    EXPECT_EQ(w.maxanz, 16384);
    for (int i = 0; i < 3; ++i)
        w.add(16384);
    // Three values of 16384 divided by the capacity of 16384 give 3, the places never filled
    // counting as 0.
    EXPECT_DOUBLE_EQ(w.get(100000), 3.0); // read up to the capacity only
    w.clear(-2);
    EXPECT_EQ(w.maxanz, 0);
    w.add(1);
    // With a capacity of 0 an added value is dropped.
    EXPECT_EQ(w.aktanz, 0);
}

TEST(RunningStats, RegressionAndStat)
{
    TLinearRegression r;
    double a, b, c;
    r.GetLineCoefficients(a, b, c);
    EXPECT_TRUE(std::isnan(a) && std::isnan(b) && std::isnan(c));
    EXPECT_FALSE(r.GetCoef(a, b, c));
    EXPECT_EQ(a, 0);
    EXPECT_TRUE(std::isnan(r.CorrelationCoefficient()));

    r.NextValue(2, 4);
    EXPECT_FALSE(r.GetCoef(a, b, c)); // one x value: no slope
    // c is the slope of the line through the origin, sum of xy over sum of xx: 8 / 4 = 2. One
    // point is enough for it, though not for a and b.
    EXPECT_DOUBLE_EQ(c, 2.0);
    r.ResetValues();
    for (double x : {0.0, 1.0, 2.0, 3.0})
        r.NextValue(x, 2 * x + 1);
    r.GetLineCoefficients(a, b, c);
    EXPECT_DOUBLE_EQ(a, 2.0);
    EXPECT_DOUBLE_EQ(b, 1.0);
    EXPECT_DOUBLE_EQ(c, (0 + 3 + 10 + 21) / 14.0);
    EXPECT_TRUE(r.GetCoef(a, b, c));
    EXPECT_DOUBLE_EQ(a, 2.0);
    EXPECT_DOUBLE_EQ(b, 1.0);
    EXPECT_DOUBLE_EQ(r.CorrelationCoefficient(), 1.0);

    mw_stat s;
    EXPECT_TRUE(std::isnan(s.mean()));
    // Starts at minus infinity so that the first value added replaces it, whatever its size.
    EXPECT_EQ(s.maximum, -std::numeric_limits<double>::infinity());
    s.add(4);
    EXPECT_TRUE(std::isnan(s.stddev()));
    s.add(2);
    s.add(3);
    // The last value is neither the smallest nor the largest, so a mix-up of the three fields
    // would show.
    EXPECT_EQ(s.last, 3);
    EXPECT_EQ(s.minimum, 2);
    EXPECT_EQ(s.maximum, 4);
    EXPECT_DOUBLE_EQ(s.mean(), 3.0);
    EXPECT_DOUBLE_EQ(s.stddev(), 1.0);
}
