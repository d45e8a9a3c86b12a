// Statistics, norms, window sums and convolution against references.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <algorithm>
#include <functional>
#include <numeric>

using namespace bmath_test;

namespace {

// Data whose largest, smallest and extreme-magnitude values each occur twice, so that the
// index exports must report the first occurrence.
std::vector<float> float_data(int n)
{
    std::vector<float> v = floats(n, -1000.0f, 1000.0f, 11);
    // Seven is the shortest length at which the six planted slots are distinct: for n = 7 they are
    // 1, 4, 2, 6, 3 and 5. In shorter data the writes would collide or fall outside the vector, so
    // it keeps its random values.
    if (n >= 7) {
        v[1] = 5000.0f;
        v[n - 3] = 5000.0f;
        v[2] = -7000.0f;
        v[n - 1] = -7000.0f;
        // Zero and negative zero have the same magnitude, so the smallest magnitude is tied as
        // well, and index 3 must win over n - 2.
        v[3] = 0.0f;
        v[n - 2] = -0.0f;
    }
    return v;
}

// Straightforward long double reference for one vector, computed wholly in the constructor. The
// vector must not be empty, because the mean divides by its size. The index members start at
// element 0, which therefore serves as the first candidate for each extreme.
struct FloatStats {
    long double sum = 0, abs_sum = 0, sq_sum = 0, var = 0;
    std::size_t imax = 0, imin = 0, imaxabs = 0, iminabs = 0;
    explicit FloatStats(const std::vector<float>& v)
    {
        for (std::size_t i = 0; i < v.size(); ++i) {
            const long double x = v[i];
            sum += x;
            abs_sum += std::fabs(x);
            sq_sum += x * x;
            // The strict comparisons here and below leave the index alone on a tie, which is what
            // makes it the first occurrence: with 5000 at 1 and n - 3, imax stays 1. Loosening one
            // to >= would pick the last occurrence.
            if (v[i] > v[imax])
                imax = i;
            if (v[i] < v[imin])
                imin = i;
            if (std::fabs(v[i]) > std::fabs(v[imaxabs]))
                imaxabs = i;
            if (std::fabs(v[i]) < std::fabs(v[iminabs]))
                iminabs = i;
        }
        const long double mean = sum / v.size();
        // A second pass is needed because the squared deviations are taken from the finished mean.
        for (float f : v)
            var += (f - mean) * (f - mean);
        // Sample variance divides by n - 1. A single element would divide by zero, so its variance
        // stays 0.
        if (v.size() > 1)
            var /= (v.size() - 1);
    }
};

// Result in float, accumulated in double: one float rounding plus a double-sized error.
void expect_accumulated(float got, long double ref, long double terms, const char* what)
{
    // The relative part allows about one float step of the result. The part scaled by terms, the
    // sum of the magnitudes added up, covers cancellation: positive and negative values may sum to
    // nearly 0 while the accumulated error still follows their size. The last constant keeps the
    // bound above zero when the reference is 0.
    EXPECT_LE(std::fabs(got - ref), 1.2e-7L * std::fabs(ref) + 1e-12L * terms + 1e-30L)
        << what << ": " << got << " vs " << static_cast<double>(ref);
}

TEST(BMathStats, FloatStatisticsMatchReference)
{
    for (int n : kLengths) {
        SCOPED_TRACE("len " + std::to_string(n));
        const std::vector<float> v = float_data(n);
        const std::vector<float> w = floats(n, -1000.0f, 1000.0f, 12);
        const FloatStats ref(v);
        const float* p = v.data();
        float out = 0, out2 = 0;
        int idx = -1;

        ASSERT_EQ(BMath_Sum(p, n, &out), 0);
        expect_accumulated(out, ref.sum, ref.abs_sum, "Sum");
        ASSERT_EQ(BMath_Mean(p, n, &out), 0);
        expect_accumulated(out, ref.sum / n, ref.abs_sum / n, "Mean");
        ASSERT_EQ(BMath_NormL1(p, n, &out), 0);
        expect_accumulated(out, ref.abs_sum, ref.abs_sum, "NormL1");
        ASSERT_EQ(BMath_NormL2(p, n, &out), 0);
        expect_accumulated(out, std::sqrt(ref.sq_sum), std::sqrt(ref.sq_sum), "NormL2");
        // The products are summed twice, signed for the expected result and by magnitude for the
        // tolerance, since random signs make much of the dot product cancel.
        long double dot = 0, dot_terms = 0;
        for (int i = 0; i < n; ++i) {
            dot += static_cast<long double>(v[i]) * w[i];
            dot_terms += std::fabs(static_cast<long double>(v[i]) * w[i]);
        }
        ASSERT_EQ(BMath_DotProd(p, w.data(), n, &out), 0);
        expect_accumulated(out, dot, dot_terms, "DotProd");

        // A deviation with divisor n - 1 needs two elements, so length 1 must be refused with a
        // size error instead of returning 0 or NaN.
        if (n == 1) {
            EXPECT_EQ(BMath_StdDev(p, n, &out), BMATH_STS_SIZE_ERR);
            EXPECT_EQ(BMath_MeanStdDev(p, n, &out, &out2), BMATH_STS_SIZE_ERR);
        } else {
            ASSERT_EQ(BMath_StdDev(p, n, &out), 0);
            expect_accumulated(out, std::sqrt(ref.var), 0, "StdDev (n - 1)");
            ASSERT_EQ(BMath_MeanStdDev(p, n, &out, &out2), 0);
            expect_accumulated(out, ref.sum / n, ref.abs_sum / n, "MeanStdDev mean");
            expect_accumulated(out2, std::sqrt(ref.var), 0, "MeanStdDev deviation");
        }

        // Pairs the plain and the indexed export of one extreme, so both are held to the same
        // element. The abs flag tells that the export returns the magnitude at that position and
        // not the signed value.
        struct Ext {
            const char* name;
            int (*value)(const float*, int, float*);
            int (*indexed)(const float*, int, float*, int*);
            std::size_t at;
            bool abs;
        };
        const Ext exts[] = {{"Max", BMath_Max, BMath_MaxIndex, ref.imax, false},
                            {"Min", BMath_Min, BMath_MinIndex, ref.imin, false},
                            {"MaxAbs", BMath_MaxAbs, BMath_MaxAbsIndex, ref.imaxabs, true},
                            {"MinAbs", BMath_MinAbs, BMath_MinAbsIndex, ref.iminabs, true}};
        for (const Ext& e : exts) {
            // For MaxAbs the reference element is -7000 at index 2 once the data is planted, and
            // the wanted value is 7000. An extreme is one of the inputs, hence the exact
            // comparison without a tolerance.
            const float want = e.abs ? std::fabs(v[e.at]) : v[e.at];
            ASSERT_EQ(e.value(p, n, &out), 0);
            EXPECT_EQ(out, want) << e.name;
            ASSERT_EQ(e.indexed(p, n, &out, &idx), 0);
            EXPECT_EQ(out, want) << e.name;
            EXPECT_EQ(idx, static_cast<int>(e.at)) << e.name;
        }
        // The C norm is the largest magnitude, so the MaxAbs reference serves here too.
        ASSERT_EQ(BMath_NormC(p, n, &out), 0);
        EXPECT_EQ(out, std::fabs(v[ref.imaxabs]));
    }
}

TEST(BMathStats, ExtremesPassOverNaN)
{
    const float nan = std::nanf("");
    // The NaN in front matters: comparisons with NaN are false, so a search that took element 0 as
    // its first candidate would keep it to the end. The value 2 stands at 1 and 4, so the expected
    // index 1 also checks that the first occurrence wins.
    const float v[] = {nan, 2.0f, -3.0f, nan, 2.0f};
    float out = 0;
    int idx = -1;
    ASSERT_EQ(BMath_MaxIndex(v, 5, &out, &idx), 0);
    EXPECT_EQ(out, 2.0f);
    EXPECT_EQ(idx, 1);
    ASSERT_EQ(BMath_MinAbsIndex(v, 5, &out, &idx), 0);
    EXPECT_EQ(out, 2.0f);
    EXPECT_EQ(idx, 1);
    ASSERT_EQ(BMath_NormC(v, 5, &out), 0);
    EXPECT_EQ(out, 3.0f);
}

short ref_div(long long num, long long den)
{
    // The quotient is formed in long double and rounded once, with halves to even, then saturated;
    // den must not be 0.
    return ref_round16(static_cast<long double>(num) / den);
}

TEST(BMathStats, Int16StatisticsMatchExactReference)
{
    for (int n : kLengths) {
        SCOPED_TRACE("len " + std::to_string(n));
        // Mostly positive data, so that the sums saturate at the long lengths.
        std::vector<short> v = shorts(n, -12000, 32767, 21);
        // The one value whose magnitude does not fit in a short. It lies below the random range,
        // so it is both the minimum and the largest magnitude, at index 0 for each length.
        v[0] = -32768;
        const std::vector<short> w = shorts(n, -32768, 32767, 22);
        long long sum = 0, abs_sum = 0, sq_sum = 0, dot = 0;
        std::size_t imax = 0, imin = 0, imaxabs = 0, iminabs = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            sum += v[i];
            // The short is promoted to int before std::abs, so -32768 contributes 32768 and does
            // not overflow.
            abs_sum += std::abs(v[i]);
            sq_sum += static_cast<long long>(v[i]) * v[i];
            dot += static_cast<long long>(v[i]) * w[i];
            imax = v[i] > v[imax] ? i : imax;
            imin = v[i] < v[imin] ? i : imin;
            imaxabs = std::abs(v[i]) > std::abs(v[imaxabs]) ? i : imaxabs;
            iminabs = std::abs(v[i]) < std::abs(v[iminabs]) ? i : iminabs;
        }
        const short* p = v.data();
        short out = 0, out2 = 0;
        float fout = 0;
        int idx = -1;

        ASSERT_EQ(BMath_Sum_16s(p, n, &out), 0);
        // Scale 8 means the sum is divided by 2 to the 8th, or 256, before rounding and
        // saturation.
        EXPECT_EQ(out, ref_div(sum, 256)) << "Sum_16s, scale 8";
        ASSERT_EQ(BMath_Mean_16s(p, n, &out), 0);
        EXPECT_EQ(out, ref_div(sum, n)) << "Mean_16s";
        ASSERT_EQ(BMath_DotProd_16s(p, w.data(), n, &out), 0);
        // Unlike the sum, the dot product is expected unscaled, so it is merely clamped to the
        // 16-bit range.
        EXPECT_EQ(out, ref_saturate16(dot)) << "DotProd_16s";
        ASSERT_EQ(BMath_NormC_16s(p, n, &fout), 0);
        EXPECT_EQ(fout, 32768.0f) << "NormC_16s is not saturated";
        ASSERT_EQ(BMath_NormL1_16s(p, n, &fout), 0);
        EXPECT_EQ(fout, static_cast<float>(abs_sum));
        ASSERT_EQ(BMath_NormL2_16s(p, n, &fout), 0);
        EXPECT_EQ(fout, static_cast<float>(std::sqrt(static_cast<long double>(sq_sum))));
        if (n > 1) {
            // Variance from the integer sums, without a rounded mean in between: (n * sum of
            // squares - sum squared) / (n * (n - 1)). For {1, 3} that is (2 * 10 - 16) / 2 = 2,
            // the same as the squared deviations 1 + 1 over 1.
            const long double var =
                (static_cast<long double>(n) * sq_sum - static_cast<long double>(sum) * sum) / (n * (n - 1.0L));
            ASSERT_EQ(BMath_StdDev_16s(p, n, &out), 0);
            EXPECT_EQ(out, ref_round16(std::sqrt(var)));
            ASSERT_EQ(BMath_MeanStdDev_16s(p, n, &out, &out2), 0);
            EXPECT_EQ(out, ref_div(sum, n));
            EXPECT_EQ(out2, ref_round16(std::sqrt(var)));
        } else {
            EXPECT_EQ(BMath_StdDev_16s(p, n, &out), BMATH_STS_SIZE_ERR);
        }

        struct Ext {
            const char* name;
            int (*value)(const short*, int, short*);
            int (*indexed)(const short*, int, short*, int*);
            std::size_t at;
            bool abs;
        };
        const Ext exts[] = {{"Max_16s", BMath_Max_16s, BMath_MaxIndex_16s, imax, false},
                            {"Min_16s", BMath_Min_16s, BMath_MinIndex_16s, imin, false},
                            {"MaxAbs_16s", BMath_MaxAbs_16s, BMath_MaxAbsIndex_16s, imaxabs, true},
                            {"MinAbs_16s", BMath_MinAbs_16s, BMath_MinAbsIndex_16s, iminabs, true}};
        for (const Ext& e : exts) {
            // A 16-bit result cannot hold 32768, so the magnitude of -32768 is expected as 32767.
            // The index must still point at the -32768 itself.
            const short want = e.abs ? ref_saturate16(std::abs(static_cast<long long>(v[e.at]))) : v[e.at];
            ASSERT_EQ(e.value(p, n, &out), 0);
            EXPECT_EQ(out, want) << e.name;
            ASSERT_EQ(e.indexed(p, n, &out, &idx), 0);
            EXPECT_EQ(out, want) << e.name;
            EXPECT_EQ(idx, static_cast<int>(e.at)) << e.name;
        }
    }
}

TEST(BMathStats, Sum16sUsesScaleEight)
{
    struct Row {
        int count;
        short value;
        short want;
    };
    // 256 ones make 1; halves go to the even neighbour; large sums saturate.
    const Row rows[] = {{256, 1, 1}, {128, 1, 0}, {384, 1, 2}, {640, 1, 2}, {127, 1, 0},
                        {129, 1, 1}, {384, -1, -2}, {65537, 32767, 32767}, {65537, -32768, -32768}};
    // Traced through the rows: 384 ones give 1.5 and round to 2, 640 give 2.5 and also round to 2,
    // while 129 give just over one half and round to 1.
    for (const Row& r : rows) {
        const std::vector<short> v(static_cast<std::size_t>(r.count), r.value);
        short out = 0;
        ASSERT_EQ(BMath_Sum_16s(v.data(), r.count, &out), 0);
        EXPECT_EQ(out, r.want) << r.count << " x " << r.value;
    }
}

TEST(BMathStats, SumWindowsAddWidthElementsFromEachStart)
{
    for (int n : kLengths) {
        for (int width : {1, 3, 50}) {
            SCOPED_TRACE("len " + std::to_string(n) + " width " + std::to_string(width));
            // The last of the n windows starts at n - 1 and reads width elements, so the source
            // needs n + width - 1 of them.
            const std::vector<short> src = shorts(n + width - 1, -32768, 32767, 31);
            std::vector<float> dst(static_cast<std::size_t>(n));
            ASSERT_EQ(BMath_SumWindows_16s(src.data(), dst.data(), n, width), 0);
            // Long outputs are sampled to keep the reference sums cheap: n = 65537 steps by 675,
            // while n = 7 steps by 1 and covers each window.
            for (int i = 0; i < n; i += std::max(1, n / 97)) {
                const long long s = std::accumulate(src.begin() + i, src.begin() + i + width, 0LL);
                ASSERT_EQ(dst[i], static_cast<float>(s)) << "start " << i;
            }
            // The sampling step can skip the last window, the one that reaches the end of the
            // source, so it is checked separately.
            ASSERT_EQ(dst[n - 1], static_cast<float>(std::accumulate(src.end() - width, src.end(), 0LL)));
        }
    }
}

TEST(BMathStats, ConvolveReturnsTheBiasedSliceOfTheFullConvolution)
{
    struct Row {
        int srclen, ntaps, dstlen, bias;
    };
    const Row rows[] = {
        {1, 1, 1, 0},       {7, 3, 9, 0},   {7, 3, 5, 2},     {7, 3, 12, 4}, // runs past the end: zeros
        {16383, 31, 16383, 15}, {5, 9, 13, 0}, {65537, 5, 100, 65500},
    };
    // The full convolution has srclen + ntaps - 1 elements, and a row asks for dstlen of them from
    // index bias on. For 7/3/12/4 the full length is 9, so indices 4 to 8 carry values and the
    // remaining seven outputs are zeros.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.srclen) + "/" + std::to_string(r.ntaps) + "/" + std::to_string(r.dstlen) + "/" +
                     std::to_string(r.bias));
        const std::vector<float> src = floats(r.srclen, -10.0f, 10.0f, 41);
        const std::vector<float> taps = floats(r.ntaps, -1.0f, 1.0f, 42);
        // The fill lies outside what these inputs can produce, at most 31 taps times 10, so an
        // element left unwritten shows up as a mismatch.
        std::vector<float> dst(static_cast<std::size_t>(r.dstlen), 999.0f);
        ASSERT_EQ(BMath_Convolve(src.data(), r.srclen, taps.data(), r.ntaps, dst.data(), r.dstlen, r.bias), 0);
        for (int j = 0; j < r.dstlen; ++j) {
            long double acc = 0, terms = 0;
            const long long m = static_cast<long long>(j) + r.bias;
            for (int k = 0; k < r.ntaps; ++k) {
                // Source positions before the start or past the end count as zero, so such taps
                // are skipped.
                if (m - k >= 0 && m - k < r.srclen) {
                    acc += static_cast<long double>(taps[k]) * src[m - k];
                    terms += std::fabs(static_cast<long double>(taps[k]) * src[m - k]);
                }
            }
            // The relative bound is about half a float step, that of a correctly rounded result.
            // Past the end both acc and terms are 0, which makes the bound 0 and demands an exact
            // zero.
            ASSERT_LE(std::fabs(dst[j] - acc), 6e-8L * std::fabs(acc) + 1e-12L * terms) << "element " << j;
        }
    }
    // By hand: {1, 2, 3} with {1, 10}: full 1, 12, 23, 30.
    const float src[] = {1, 2, 3}, taps[] = {1, 10};
    float dst[4];
    ASSERT_EQ(BMath_Convolve(src, 3, taps, 2, dst, 4, 1), 0);
    // Bias 1 drops the leading 1, and the fourth output lies past the end of the full result,
    // hence the 0.
    EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{12, 23, 30, 0}));
}

} // namespace
