/*
 * Implements the array helpers, moving mean, line fit and running statistics on single-precision
 * samples, with the arithmetic mostly in double. The o_math methods keep no state: they clip the
 * index range to the array first and then read it unchecked. The moving mean stores its values,
 * while the line fit and mw_stat keep only sums, from which results are worked out on request.
 * mean_rekursiv builds a fresh mw_stat for each pass over the histogram.
 */
#include "foundation/math/bk_mathe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

constexpr float inf_f = std::numeric_limits<float>::infinity();
constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

// A null array counts as empty, so the clipped ranges of the callers come out empty and nothing is
// dereferenced.
int array_size(const Arrsingle* p)
{
    return p ? static_cast<int>(std::min<std::size_t>(p->size(), std::numeric_limits<int>::max())) : 0;
}

float at(const Arrsingle* p, int i)
{
    return (*p)[static_cast<std::size_t>(i)];
}

bool is_pow2(int n)
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8.
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

// ---- o_math ----

int o_math::next2pot(int anz) const
{
    if (anz <= 0 || is_pow2(anz))
        return anz;
    int p = 1;
    // The cap also keeps p from overflowing. 100 gives 128, while 20000 stops at 16384, below the
    // argument.
    while (p < anz && p < fft_max_points)
        p *= 2;
    return p;
}

int o_math::near2pot(int value, Tstate wohin) const
{
    const int up = next2pot(value);
    // Worked in double so that value - 2 cannot overflow. For 100 this is 49, which becomes 64; up
    // is 128, and the distances 28 and 36 make zero choose 128.
    const int down = next2pot(static_cast<int>((static_cast<double>(value) - 2.0) / 2.0));
    switch (wohin) {
    case Tstate::posi: return up;
    case Tstate::nega: return down;
    case Tstate::zero:
    default: {
        const double du = std::fabs(static_cast<double>(value) - up);
        const double dd = std::fabs(static_cast<double>(value) - down);
        return du < dd ? up : down;
    }
    }
}

float o_math::tanh_filter(float x, float a, float b, float c, int d) const
{
    // Well inside a wide band the difference is near 2, far outside near 0. The next line maps
    // these to 1 and 0 for d = 1, and to 0 and 1 for d = -1.
    const double band = std::tanh((static_cast<double>(x) - a) / c) - std::tanh((static_cast<double>(x) - b) / c);
    return static_cast<float>(((band - 1.0) * d + 1.0) / 2.0);
}

void o_math::pget_minmax(const Arrsingle* pindat, int a, int b, float* pmini, float* pmaxi) const
{
    // NaN samples fail both comparisons and are skipped; an array of nothing else gives the same
    // infinities as an empty range.
    float mini = inf_f;
    float maxi = -inf_f;
    a = std::max(a, 0);
    b = std::min(b, array_size(pindat) - 1);
    for (int i = a; i <= b; ++i) {
        const float v = at(pindat, i);
        if (v < mini)
            mini = v;
        if (v > maxi)
            maxi = v;
    }
    if (pmini)
        *pmini = mini;
    if (pmaxi)
        *pmaxi = maxi;
}

int o_math::pget_imax(std::uint16_t a, std::uint16_t b, const Arrsingle* pindat) const
{
    const int last = std::min<int>(b, array_size(pindat) - 1);
    int imax = a;
    if (last < a)
        return imax;
    float vmax = at(pindat, a);
    // The strict comparison keeps the first of equal maxima. The int index can pass 65535, where a
    // 16-bit one would wrap and never end the loop.
    for (int i = a + 1; i <= last; ++i) {
        if (at(pindat, i) > vmax) {
            vmax = at(pindat, i);
            imax = i;
        }
    }
    return imax;
}

int o_math::xtoi(float xin, int a, int b, const Arrsingle* px) const
{
    a = std::max(a, 0);
    b = std::min(b, array_size(px) - 1);
    if (a >= b)
        return 0;
    // Only the two end values are read, so a descending array works too. With px[0] = 0 and px[10]
    // = 5 the step is 0.5, and xin = 1.7 gives 3.4, rounded to 3.
    const auto step = static_cast<float>((static_cast<double>(at(px, b)) - at(px, a)) / (b - a));
    double i = 0;
    if (step != 0) {
        // Far-off or NaN positions must not reach the integer conversion.
        const double q = std::nearbyint((static_cast<double>(xin) - at(px, a)) / step);
        i = std::isnan(q) ? a : a + q;
    }
    return static_cast<int>(std::clamp(i, static_cast<double>(a), static_cast<double>(b)));
}

int o_math::xtoi2(float xin, int a, int b, const Arrsingle* px) const
{
    const int n = array_size(px);
    if (a < 0 || b < 0 || a >= n)
        return 1;
    b = std::min(b, n - 1);
    // These two end tests leave px[a] < xin < px[b] for ordinary numbers, so the search below must
    // find an element.
    if (at(px, a) >= xin)
        return a;
    if (at(px, b) <= xin)
        return b;
    if (b <= a)
        return a; // not ascending: nothing in between to search
    // First j in a+1..b with px[j] >= xin; the bracket is [j-1, j].
    const auto first = px->begin() + a + 1;
    const auto last = px->begin() + b + 1;
    const auto j = std::lower_bound(first, last, xin);
    // In 0, 1, 2, 3 both 1.5 and an exact 2 stop at j = 2 and return 1, the lower end of the
    // bracket.
    return static_cast<int>(j - px->begin()) - 1;
}

float o_math::mean_rekursiv(int anz, float proz_width, float proz_cancel, int wie, const Arrsingle* px,
                            const Arrsingle* py) const
{
    anz = std::clamp(anz, 0, std::min(array_size(px), array_size(py)));

    // Every position with weight > 0 enters round(weight) + 1 times.
    auto enter = [&](mw_stat& st, float lower, float upper, bool all) {
        for (int i = 0; i < anz; ++i) {
            const float w = at(py, i);
            const float x = at(px, i);
            if (!(w > 0))
                continue;
            if (!all && !(x >= lower && x <= upper))
                continue;
            // The added 1 lets a small weight count: 0.4 enters once, 3 enters four times.
            st.add(x, std::nearbyint(static_cast<double>(w)) + 1.0);
        }
    };

    mw_stat first;
    enter(first, 0, 0, true);
    float lower = static_cast<float>(first.minimum);
    float upper = static_cast<float>(first.maximum);
    if (wie == -1)
        upper = static_cast<float>(first.mean());
    else if (wie == 1)
        lower = static_cast<float>(first.mean());

    double mean = 0;
    double previous = 0;
    double change = 0;
    // The window may never settle (bounds at 0, or a mean that swings), so the passes are capped.
    for (int pass = 0; pass < mean_pass_limit; ++pass) {
        mw_stat st;
        enter(st, lower, upper, false);
        if (st.count == 0) {
            // An empty histogram leaves infinite bounds, which are not widened. A pass without
            // bins keeps the previous change, so the loop goes on only if the last mean had moved
            // too far.
            if (std::isfinite(lower) && std::isfinite(upper)) {
                lower = lower - lower * proz_width / 100;
                upper = upper + upper * proz_width / 100;
            }
        } else {
            mean = st.mean();
            const auto m = static_cast<float>(mean);
            // A mean of 50 with proz_width 10 gives the window 45 to 55. If the next mean is 49,
            // change is 1 / 49 * 100, about 2.04 percent.
            lower = m - m * proz_width / 100;
            upper = m + m * proz_width / 100;
            change = mean == 0 ? 0 : std::fabs(mean - previous) / mean * 100;
            previous = mean;
        }
        if (change <= proz_cancel)
            break;
    }
    return static_cast<float>(mean);
}

double o_math::hist_varianz(float my, int /*anz*/, int a, int b, const Arrsingle* px, const Arrsingle* py) const
{
    a = std::max(a, 0);
    b = std::min(b, std::min(array_size(px), array_size(py)) - 1);
    double sw = 0;
    double s = 0;
    for (int i = a; i <= b; ++i) {
        // Here a weight of 0.4 rounds to 0 and drops out, unlike in mean_rekursiv.
        const double w = std::nearbyint(static_cast<double>(at(py, i)));
        if (!(w > 0))
            continue;
        const double d = static_cast<double>(at(px, i)) - my;
        s += w * d * d;
        sw += w;
    }
    if (sw <= 0)
        return -1;
    return s / sw;
}

std::int8_t o_math::Sign(double AValue) const
{
    if (AValue < 0)
        return -1;
    if (AValue > 0)
        return 1;
    // Zero and NaN both end here.
    return 0;
}

double o_math::rad_grad(std::uint8_t richt, double value) const
{
    return richt != 0 ? grad(value) : bogenmass(value);
}

double o_math::grad(double value) const
{
    return value * 180.0 / std::numbers::pi;
}

double o_math::bogenmass(double value) const
{
    return value * std::numbers::pi / 180.0;
}

// ---- o_mw ----

void o_mw::clear(int max)
{
    aktanz = 0;
    mwa = zero_ddat;
    maxanz = std::clamp(max, 0, fft_max_points);
}

void o_mw::add(double mw)
{
    // maxanz is 0 until clear sets it, so clear must come before the first add or aktanz stays 0.
    aktanz = std::min(aktanz + 1, maxanz);
    if (maxanz > 1)
        std::memmove(&mwa[2], &mwa[1], static_cast<std::size_t>(maxanz - 1) * sizeof(double));
    mwa[1] = mw;
}

double o_mw::get(int anz)
{
    // aktanz is not consulted: after clear(3) and add(6), get(3) averages 6, 0, 0 and returns 2.
    anz = std::min(anz, fft_max_points);
    if (anz <= 0) {
        mean = nan_d;
        stdev = nan_d;
        return mean;
    }
    double s = 0;
    for (int i = 1; i <= anz; ++i)
        s += mwa[static_cast<std::size_t>(i)];
    mean = s / anz;
    if (anz < 2) {
        stdev = nan_d;
    } else {
        double q = 0;
        for (int i = 1; i <= anz; ++i) {
            const double d = mwa[static_cast<std::size_t>(i)] - mean;
            q += d * d;
        }
        stdev = std::sqrt(q / (anz - 1));
    }
    return mean;
}

// ---- TLinearRegression ----

void TLinearRegression::ResetValues()
{
    FCount = 0;
    FSumX = FSumXSquared = FSumY = FSumYSquared = FSumXY = 0;
}

void TLinearRegression::NextValue(double x, double y)
{
    ++FCount;
    FSumX += x;
    FSumXSquared += x * x;
    FSumY += y;
    FSumYSquared += y * y;
    FSumXY += x * y;
}

void TLinearRegression::GetLineCoefficients(double& A, double& B, double& C) const
{
    if (FCount <= 0) {
        A = B = C = nan_d;
        return;
    }
    const double n = FCount;
    // For the points (0, 1) and (1, 3) the sums give A = (3 - 2) / (1 - 0.5) = 2, B = (4 - 2) / 2
    // = 1 and C = 3 / 1 = 3.
    A = (FSumXY - FSumX * FSumY / n) / (FSumXSquared - FSumX * FSumX / n);
    B = (FSumY - A * FSumX) / n;
    C = FSumXY / FSumXSquared;
}

bool TLinearRegression::GetCoef(double& A, double& B, double& C) const
{
    // C is set before the tests that return false, so it can be valid without a fit: the single
    // point (2, 6) returns false with C = 3.
    A = B = C = 0;
    if (FSumXSquared != 0)
        C = FSumXY / FSumXSquared;
    if (FCount == 0)
        return false;
    const double n = FCount;
    const double sxx = FSumXSquared - FSumX * FSumX / n;
    if (sxx == 0)
        return false;
    A = (FSumXY - FSumX * FSumY / n) / sxx;
    B = (FSumY - A * FSumX) / n;
    return true;
}

double TLinearRegression::CorrelationCoefficient() const
{
    if (FCount < 2)
        return nan_d;
    const double n = FCount;
    return (FSumXY - FSumX * FSumY / n)
           / std::sqrt((FSumXSquared - FSumX * FSumX / n) * (FSumYSquared - FSumY * FSumY / n));
}

// ---- mw_stat ----

void mw_stat::init()
{
    count = 0;
    last = 0;
    // Opposite infinities let the first added value become both maximum and minimum.
    maximum = -std::numeric_limits<double>::infinity();
    minimum = std::numeric_limits<double>::infinity();
    sum = 0;
    sumsq = 0;
}

void mw_stat::add(double x)
{
    add(x, 1);
}

void mw_stat::add(double x, double n)
{
    // Written as a negation so that a NaN count is rejected too; last then stays as it was.
    if (!(n > 0))
        return;
    last = x;
    count += n;
    sum += n * x;
    sumsq += n * x * x;
    maximum = std::max(maximum, x);
    minimum = std::min(minimum, x);
}

double mw_stat::mean() const
{
    return count == 0 ? nan_d : sum / count;
}

double mw_stat::stddev() const
{
    if (count < 2)
        return nan_d;
    // Rounding can push the difference slightly below 0 when the values are nearly equal; without
    // fabs the root would be NaN.
    return std::sqrt(std::fabs(sumsq - sum * sum / count) / (count - 1));
}
