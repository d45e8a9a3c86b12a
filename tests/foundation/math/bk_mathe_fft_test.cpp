/*
 * Compares the transform in o_fft with a direct summation of its definition and pins the
 * conventions callers rely on: isign 1 is forward with a negative exponent, -1 is the inverse, and
 * neither direction is scaled. Two helpers supply repeatable random input and a long double
 * reference. The tests go from small sizes checked bin by bin to the full 16384 points, then to
 * refused arguments and to threads sharing one object.
 */
#include "foundation/math/bk_mathe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

// The same seed gives the same data on every run, so a failure can be repeated. The array lives on
// the heap because it has room for at least 16384 complex values; n is not checked against that
// room.
std::unique_ptr<cdat> random_input(int n, unsigned seed)
{
    auto p = std::make_unique<cdat>();
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        (*p)[static_cast<std::size_t>(i)] = {d(gen), d(gen)};
    return p;
}

// The definition, summed in long double.
std::vector<std::complex<long double>> naive_dft(const cdat& x, int n, int isign)
{
    std::vector<std::complex<long double>> out(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        std::complex<long double> s = 0;
        for (int j = 0; j < n; ++j) {
            // The product is reduced modulo n in integers, which keeps the angle within one turn
            // and exact: for n = 512 and j = k = 511, 261121 % 512 = 1, so the angle is 1/512 of a
            // turn instead of about 510 turns.
            const long double ang = -isign * 2.0L * std::numbers::pi_v<long double> * ((static_cast<long long>(j) * k) % n) / n;
            const auto& v = x[static_cast<std::size_t>(j)];
            s += std::complex<long double>(v.re, v.im) * std::polar(1.0L, ang);
        }
        out[static_cast<std::size_t>(k)] = s;
    }
    return out;
}

} // namespace

TEST(Fft, MatchesTheDefinitionInBothDirections)
{
    o_fft f;
    for (int n : {1, 2, 4, 8, 64, 512}) {
        for (int isign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " isign=" << isign);
            auto in = random_input(n, static_cast<unsigned>(n + isign));
            auto out = std::make_unique<cdat>();
            ASSERT_TRUE(f.execute(isign, n, in.get(), out.get()));
            const auto ref = naive_dft(*in, n, isign);
            // Random input gives bins that grow like the square root of n, and the rounding error
            // grows with them: 1.1e-5 for n = 1, about 2.3e-4 for n = 512.
            const double tol = 1e-5 * std::sqrt(static_cast<double>(n)) + 1e-6;
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR((*out)[k].re, static_cast<double>(ref[k].real()), tol) << k;
                EXPECT_NEAR((*out)[k].im, static_cast<double>(ref[k].imag()), tol) << k;
            }
        }
    }
}

TEST(Fft, ImpulseToneRoundTripAndInPlace)
{
    o_fft f;
    const int n = 16384;
    auto x = std::make_unique<cdat>();
    auto y = std::make_unique<cdat>();
    (*x)[0] = {1, 0};
    ASSERT_TRUE(f.execute(1, n, x.get(), y.get()));
    // Exact comparison is possible because every bin is 1 plus products with zero, and a negative
    // zero compares equal to 0.
    for (int k = 0; k < n; ++k)
        ASSERT_TRUE((*y)[k].re == 1.0f && (*y)[k].im == 0.0f) << k;

    // e^(+2 pi i 5 n / N) lands in bin +5 of the forward transform: the exponent sign is minus.
    for (int i = 0; i < n; ++i) {
        const double ang = 2 * std::numbers::pi * 5 * i / n;
        (*x)[i] = {static_cast<float>(std::cos(ang)), static_cast<float>(std::sin(ang))};
    }
    ASSERT_TRUE(f.execute(1, n, x.get(), y.get()));
    // All 16384 terms add up in phase here. With the exponent sign reversed the peak would appear
    // in bin n - 5 instead.
    EXPECT_NEAR((*y)[5].re, n, 0.05);
    EXPECT_NEAR((*y)[n - 5].re, 0, 0.05);
    EXPECT_NEAR((*y)[0].re, 0, 0.05);

    // Forward then inverse, in place: anz times the input; the input of an out-of-place call
    // stays as it was.
    auto r = random_input(n, 7);
    auto keep = std::make_unique<cdat>(*r);
    auto spec = std::make_unique<cdat>();
    ASSERT_TRUE(f.execute(1, n, r.get(), spec.get()));
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE((*r)[i].re == (*keep)[i].re && (*r)[i].im == (*keep)[i].im);
    ASSERT_TRUE(f.execute(-1, n, spec.get(), spec.get()));
    for (int i = 0; i < n; ++i) {
        // Values reach about 16384, where neighbouring floats are about 0.001 apart, so 0.02
        // allows some twenty such steps.
        ASSERT_NEAR((*spec)[i].re, n * (*keep)[i].re, 2e-2) << i;
        ASSERT_NEAR((*spec)[i].im, n * (*keep)[i].im, 2e-2) << i;
    }
}

TEST(Fft, RejectsSizesAndDirectionsItCannotDo)
{
    o_fft f;
    auto x = random_input(16, 3);
    auto y = std::make_unique<cdat>();
    (*y)[0] = {42, 43};
    struct Bad {
        int isign, anz;
    };
    // In turn: sizes below 1, sizes that are no power of two, 32768 as a power of two above the
    // limit, 16385 just past it, and directions other than 1 and -1.
    for (const Bad b : {Bad{1, 0}, Bad{1, -8}, Bad{1, 3}, Bad{1, 12}, Bad{-1, 1000}, Bad{1, 32768},
                        Bad{1, 16385}, Bad{0, 16}, Bad{2, 16}, Bad{-2, 16}}) {
        EXPECT_FALSE(f.execute(b.isign, b.anz, x.get(), y.get())) << b.isign << " " << b.anz;
        // The marker shows that a refused call leaves the output alone.
        EXPECT_EQ((*y)[0].re, 42);
    }
    EXPECT_FALSE(f.execute(1, 16, nullptr, y.get()));
    EXPECT_FALSE(f.execute(1, 16, x.get(), nullptr));
}

TEST(Fft, ConcurrentFirstUseOfASize)
{
    o_fft f;
    const int n = 256;
    auto in = random_input(n, 11);
    auto expect = std::make_unique<cdat>();
    std::vector<std::unique_ptr<cdat>> outs;
    for (int t = 0; t < 4; ++t)
        outs.push_back(std::make_unique<cdat>());
    std::vector<std::thread> threads;
    // Each thread writes to its own output and only reads the shared input. t is captured by value
    // because the loop goes on changing it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k)
                f.execute(1, n, in.get(), outs[static_cast<std::size_t>(t)].get());
        });
    for (auto& th : threads)
        th.join();
    // Computed after the joins; done earlier, it would take the first use of this size away from
    // the threads.
    ASSERT_TRUE(f.execute(1, n, in.get(), expect.get()));
    for (const auto& o : outs)
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE((*o)[i].re == (*expect)[i].re && (*o)[i].im == (*expect)[i].im);
}
