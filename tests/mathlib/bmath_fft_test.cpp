// FFT object: against a naive DFT, round trips, in-place and unaligned use, bad arguments.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <climits>
#include <complex>
#include <memory>
#include <numbers>

using namespace bmath_test;

namespace {

using Handle = std::unique_ptr<FFTContext, decltype(&BMath_FFTDestroy)>;

Handle make(int n)
{
    return Handle(BMath_FFTCreate(n), &BMath_FFTDestroy);
}

struct Split {
    std::vector<float> re, im;
};

// Unscaled DFT in long double; sign -1 forward, +1 inverse.
Split naive_dft(const Split& x, int sign)
{
    const std::size_t n = x.re.size();
    Split y{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> acc = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const long double angle = sign * 2 * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
            acc += std::complex<long double>(x.re[j], x.im[j]) * std::polar(1.0L, angle);
        }
        y.re[k] = static_cast<float>(acc.real());
        y.im[k] = static_cast<float>(acc.imag());
    }
    return y;
}

double norm2(const Split& x)
{
    double s = 0;
    for (std::size_t i = 0; i < x.re.size(); ++i)
        s += double(x.re[i]) * x.re[i] + double(x.im[i]) * x.im[i];
    return std::sqrt(s);
}

// Largest element error, judged against the input's size: float rounding over log2(n) stages
// stays far below 1e-5 of it, a wrong element or sign far above.
void expect_near(const Split& got, const Split& want, double input_norm)
{
    double worst = 0;
    for (std::size_t i = 0; i < got.re.size(); ++i)
        worst = std::max({worst, std::fabs(double(got.re[i]) - want.re[i]), std::fabs(double(got.im[i]) - want.im[i])});
    EXPECT_LE(worst, 1e-5 * input_norm + 1e-30);
}

Split random_split(int n, unsigned seed)
{
    return {floats(n, -1.0f, 1.0f, seed), floats(n, -1.0f, 1.0f, seed + 1)};
}

TEST(BMathFft, MatchesNaiveDftForPowersOfTwoAndOtherLengths)
{
    for (int n : {1, 2, 8, 64, 1024, 7, 12, 17, 243, 1000}) {
        SCOPED_TRACE("len " + std::to_string(n));
        Handle h = make(n);
        ASSERT_TRUE(h);
        const Split x = random_split(n, static_cast<unsigned>(n));
        Split y{std::vector<float>(n), std::vector<float>(n)};
        ASSERT_EQ(BMath_FFTFwd(h.get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()), BMATH_STS_NO_ERR);
        expect_near(y, naive_dft(x, -1), norm2(x));
        ASSERT_EQ(BMath_FFTInv(h.get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()), BMATH_STS_NO_ERR);
        expect_near(y, naive_dft(x, +1), norm2(x));
    }
}

TEST(BMathFft, ForwardThenInverseInPlaceGivesLenTimesInput)
{
    for (int n : {1, 8, 1000, 4096}) {
        SCOPED_TRACE("len " + std::to_string(n));
        Handle h = make(n);
        ASSERT_TRUE(h);
        const Split x = random_split(n, 77);
        Split io = x;
        ASSERT_EQ(BMath_FFTFwd(h.get(), io.re.data(), io.im.data(), io.re.data(), io.im.data()), 0);
        ASSERT_EQ(BMath_FFTInv(h.get(), io.re.data(), io.im.data(), io.re.data(), io.im.data()), 0);
        Split scaled = x;
        for (int i = 0; i < n; ++i) {
            scaled.re[i] *= static_cast<float>(n);
            scaled.im[i] *= static_cast<float>(n);
        }
        expect_near(io, scaled, n * norm2(x));
    }
    // Length 8 by hand: an impulse transforms to all ones and back to 8 at the start.
    Handle h = make(8);
    std::vector<float> re(8, 0.0f), im(8, 0.0f);
    re[0] = 1.0f;
    ASSERT_EQ(BMath_FFTFwd(h.get(), re.data(), im.data(), re.data(), im.data()), 0);
    EXPECT_EQ(re, std::vector<float>(8, 1.0f));
    ASSERT_EQ(BMath_FFTInv(h.get(), re.data(), im.data(), re.data(), im.data()), 0);
    EXPECT_EQ(re, (std::vector<float>{8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BMathFft, UnalignedAndCrossedArraysGiveTheSameResult)
{
    const int n = 256;
    Handle h = make(n);
    ASSERT_TRUE(h);
    const Split x = random_split(n, 5);
    const Split want = naive_dft(x, -1);

    // Arrays one float off FFTW's SIMD alignment.
    std::vector<float> buf(4 * (n + 1));
    float* re = buf.data() + 1;
    float* im = re + n + 1;
    float* ore = im + n + 1;
    float* oim = ore + n + 1;
    std::copy(x.re.begin(), x.re.end(), re);
    std::copy(x.im.begin(), x.im.end(), im);
    ASSERT_EQ(BMath_FFTFwd(h.get(), re, im, ore, oim), 0);
    expect_near({std::vector<float>(ore, ore + n), std::vector<float>(oim, oim + n)}, want, norm2(x));

    // Outputs written over the other input: the real part into the imaginary input and back.
    Split io = x;
    ASSERT_EQ(BMath_FFTFwd(h.get(), io.re.data(), io.im.data(), io.im.data(), io.re.data()), 0);
    expect_near({io.im, io.re}, want, norm2(x));
}

TEST(BMathFft, BadLengthsAndArgumentsAreRefused)
{
    for (int n : {0, -1, -1024, INT_MIN})
        EXPECT_EQ(BMath_FFTCreate(n), nullptr) << n;
    BMath_FFTDestroy(nullptr);

    Handle h = make(4);
    ASSERT_TRUE(h);
    float a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};
    for (auto* fn : {&BMath_FFTFwd, &BMath_FFTInv}) {
        EXPECT_EQ(fn(nullptr, a, b, c, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), nullptr, b, c, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), a, nullptr, c, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), a, b, nullptr, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), a, b, c, nullptr), BMATH_STS_NULL_PTR_ERR);
    }
}

TEST(BMathFft, ObjectsAreIndependentAndReusable)
{
    Handle a = make(16);
    Handle b = make(15);
    ASSERT_TRUE(a && b);
    for (unsigned round = 0; round < 3; ++round) {
        for (int n : {16, 15}) {
            const Split x = random_split(n, round * 10 + n);
            Split y{std::vector<float>(n), std::vector<float>(n)};
            ASSERT_EQ(BMath_FFTFwd((n == 16 ? a : b).get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()), 0);
            expect_near(y, naive_dft(x, -1), norm2(x));
        }
    }
}

} // namespace
