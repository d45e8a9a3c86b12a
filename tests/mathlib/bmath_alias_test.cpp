// A destination that is one of the sources gives what a separate destination gives.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <cstring>

using namespace bmath_test;

namespace {

// The shape shared by the two-source exports: both sources, the element count and the destination,
// with a status as the result.
template <class T>
using Binary = int (*)(const T*, const T*, int, T*);

template <class T>
struct BinaryCase {
    const char* name;
    Binary<T> f;
};

// Names the source that shares its memory with the destination; with both, all three pointers are
// the same.
enum class Alias { first, second, both };

// The destination starts as the source it stands for: the accumulating exports add to it.
template <class T>
void expect_in_place_equal(const BinaryCase<T>& c, const std::vector<T>& a, const std::vector<T>& b)
{
    const int n = static_cast<int>(a.size());
    for (Alias alias : {Alias::first, Alias::second, Alias::both}) {
        SCOPED_TRACE(std::string(c.name) + " alias " + std::to_string(static_cast<int>(alias)));
        // One buffer cannot hold a and b at once, so for both the reference run takes a as its
        // second source too.
        const std::vector<T>& second = alias == Alias::both ? a : b;
        const std::vector<T>& replaced = alias == Alias::second ? second : a;
        // With a = 2 and b = 3, AddProduct onto the first source gives 2 + 2 * 3 = 8. A reference
        // started at zero would give 6 and never match.
        std::vector<T> expected = replaced;
        ASSERT_EQ(c.f(a.data(), second.data(), n, expected.data()), BMATH_STS_NO_ERR);

        std::vector<T> io = replaced;
        const T* src1 = alias == Alias::second ? a.data() : io.data();
        const T* src2 = alias == Alias::first ? second.data() : io.data();
        ASSERT_EQ(c.f(src1, src2, n, io.data()), BMATH_STS_NO_ERR);
        // Compared without a tolerance: sharing memory may not change even the rounding.
        EXPECT_EQ(io, expected);
    }
}

TEST(BMathAlias, TwoSourceExportsInPlaceEqualOutOfPlace)
{
    const BinaryCase<float> floats_cases[] = {
        {"Add", BMath_Add},         {"Sub", BMath_Sub},     {"Mul", BMath_Mul},
        {"AddProduct", BMath_AddProduct}, {"Magnitude", BMath_Magnitude}, {"Phase", BMath_Phase},
        {"PowerSpectrum", BMath_PowerSpectrum},
    };
    const BinaryCase<short> shorts_cases[] = {
        {"Add_16s", BMath_Add_16s},       {"Sub_16s", BMath_Sub_16s},
        {"Mul_16s", BMath_Mul_16s},       {"AddProduct_16s", BMath_AddProduct_16s},
        {"Magnitude_16s", BMath_Magnitude_16s}, {"Phase_16s", BMath_Phase_16s},
        {"PowerSpectrum_16s", BMath_PowerSpectrum_16s},
    };
    // 1001 = 125 * 8 + 1, so a loop working in blocks of 2, 4 or 8 elements has a remainder to
    // handle.
    const int n = 1001;
    const std::vector<float> fa = floats(n, -100.0f, 100.0f, 51), fb = floats(n, -100.0f, 100.0f, 52);
    const std::vector<short> sa = shorts(n, -300, 300, 53), sb = shorts(n, -300, 300, 54);
    for (const auto& c : floats_cases)
        expect_in_place_equal(c, fa, fb);
    for (const auto& c : shorts_cases)
        expect_in_place_equal(c, sa, sb);
}

TEST(BMathAlias, ConvolveIntoItsSourceOrItsTaps)
{
    // By hand: {1, 2, 3, 4} with {1, 1} into the source itself.
    {
        float io[] = {1, 2, 3, 4};
        const float taps[] = {1, 1};
        // Storing results straight away from the front would fail here: once io[1] is 3, the next
        // sum would be 3 + 3 = 6 instead of 3 + 2 = 5.
        ASSERT_EQ(BMath_Convolve(io, 4, taps, 2, io, 4, 0), BMATH_STS_NO_ERR);
        EXPECT_EQ(std::vector<float>(io, io + 4), (std::vector<float>{1, 3, 5, 7}));
    }
    struct Row {
        bool into_taps;
        int srclen, ntaps, dstlen, bias;
    };
    // The destination has only the room of the input it replaces, so dstlen may not exceed srclen,
    // or ntaps for the rows into the taps. In each row bias + dstlen also stays within the full
    // length srclen + ntaps - 1; 7/3/4/5 reaches it exactly with 5 + 4 = 9.
    const Row rows[] = {
        {false, 7, 3, 7, 0}, {false, 7, 3, 7, 2}, {false, 7, 3, 4, 5}, {false, 300, 17, 300, 8},
        {true, 3, 5, 5, 0},  {true, 3, 5, 5, 2},  {true, 4, 9, 3, 7},  {true, 20, 257, 257, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.into_taps ? "taps " : "src ") + std::to_string(r.srclen) + "/" +
                     std::to_string(r.ntaps) + "/" + std::to_string(r.dstlen) + "/" + std::to_string(r.bias));
        const std::vector<float> src = floats(r.srclen, -10.0f, 10.0f, 61);
        const std::vector<float> taps = floats(r.ntaps, -1.0f, 1.0f, 62);
        std::vector<float> expected(static_cast<std::size_t>(r.dstlen));
        ASSERT_EQ(BMath_Convolve(src.data(), r.srclen, taps.data(), r.ntaps, expected.data(), r.dstlen, r.bias), 0);

        std::vector<float> io = r.into_taps ? taps : src;
        const float* s = r.into_taps ? src.data() : io.data();
        const float* t = r.into_taps ? io.data() : taps.data();
        ASSERT_EQ(BMath_Convolve(s, r.srclen, t, r.ntaps, io.data(), r.dstlen, r.bias), BMATH_STS_NO_ERR);
        // Drops what is left of the input behind a shorter result, as in 7/3/4/5, where io still
        // holds 7 values and 4 are expected.
        io.resize(expected.size());
        EXPECT_EQ(io, expected);
    }
}

TEST(BMathAlias, WindowSumsIntoTheMemoryOfTheirSource)
{
    const int len = 500;
    for (int width : {1, 2, 40}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // The last of the len windows starts at len - 1 and needs width samples, which makes len +
        // width - 1 in all.
        const std::vector<short> src = shorts(len + width - 1, -32768, 32767, 71);
        std::vector<float> expected(len);
        ASSERT_EQ(BMath_SumWindows_16s(src.data(), expected.data(), len, width), 0);

        // Room for the len sums and, in the same bytes, for the source. A float covers two shorts,
        // so sum 1 lies over samples 2 and 3, which later windows still need; writing each sum at
        // once from the front would spoil them.
        std::vector<float> io(static_cast<std::size_t>(len + width));
        std::memcpy(io.data(), src.data(), src.size() * sizeof(short));
        ASSERT_EQ(BMath_SumWindows_16s(reinterpret_cast<const short*>(io.data()), io.data(), len, width), 0);
        io.resize(expected.size());
        EXPECT_EQ(io, expected);
    }
}

} // namespace
