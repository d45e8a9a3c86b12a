// Float element-wise exports against a double-precision reference.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <algorithm>
#include <functional>

using namespace bmath_test;

namespace {

// Each length gets one Inputs, and a Case sends it both to a library call, which fills a float
// buffer, and to a reference formula, which is evaluated per element in long double. The main test
// walks the cases for each length and compares the two within a tolerance of rel times scale. The
// two later tests use their own arrays: one demands that in-place calls give exactly the
// out-of-place result, the other pins operand order and reversal with hand-worked numbers.
struct Inputs {
    std::vector<float> a, b;  // [-100, 100]
    std::vector<float> pos;   // (0.001, 1000]
    std::vector<float> acc;   // [-50, 50]: accumulator of the add-product forms, exponents
    explicit Inputs(int n)
        : a(floats(n, -100.0f, 100.0f, 1)), b(floats(n, -100.0f, 100.0f, 2)), pos(floats(n, 0.001f, 1000.0f, 3)),
          acc(floats(n, -50.0f, 50.0f, 4))
    {
    }
};

// One table row. The call writes n floats through its last argument and returns the library's
// status; ref and scale are then asked for one element at a time.
struct Case {
    const char* name;
    std::function<int(const Inputs&, int, float*)> call;
    std::function<long double(const Inputs&, std::size_t)> ref;
    // Size of the terms an element is made of: the tolerance scales with it, so that
    // cancellation in a sum is not mistaken for an error.
    std::function<long double(const Inputs&, std::size_t)> scale;
    double rel; // allowed error relative to scale
};

// Widening one operand is enough to make the whole expression long double. Without it, a product
// of two floats would be rounded to float and the reference would carry the same error it is meant
// to detect.
long double ld(float x)
{
    return x;
}

// All three constants are exact in binary, so float and long double code see the same value. Their
// signs matter: the scales add kVal and subtract kSub without taking absolute values, so kVal must
// stay positive and kSub negative.
const float kVal = 3.75f;
const float kSub = -1.5f;
const float kDiv = 7.25f;

// Single rounding: within one float ulp; libm transcendental functions: a few ulps.
constexpr double kOne = 1.2e-7;
// About three times the float epsilon of 1.19e-7.
constexpr double kLibm = 4e-7;

std::vector<Case> cases()
{
    // Uses the magnitude of the reference itself as the scale, which makes rel a plain relative
    // error. This suits results that are not a difference of larger terms; sums that can cancel
    // pass their own scale instead.
    auto self = [](auto f) { return [f](const Inputs& in, std::size_t i) { return std::fabs(f(in, i)); }; };
    std::vector<Case> c;
    auto add_case = [&](const char* name, auto call, auto ref, double rel) {
        c.push_back({name, call, ref, self(ref), rel});
    };
    // With a = -3.7 the sum is only 0.05, but the scale is 7.45, so the allowed error is about
    // 8.9e-7.
    c.push_back({"AddConst", [](const Inputs& in, int n, float* d) { return BMath_AddConst(in.a.data(), kVal, n, d); },
                 [](const Inputs& in, std::size_t i) { return ld(in.a[i]) + kVal; },
                 [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.a[i])) + kVal; }, kOne});
    c.push_back({"SubConst", [](const Inputs& in, int n, float* d) { return BMath_SubConst(in.a.data(), kVal, n, d); },
                 [](const Inputs& in, std::size_t i) { return ld(in.a[i]) - kVal; },
                 [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.a[i])) + kVal; }, kOne});
    add_case("MulConst", [](const Inputs& in, int n, float* d) { return BMath_MulConst(in.a.data(), kVal, n, d); },
             [](const Inputs& in, std::size_t i) { return ld(in.a[i]) * kVal; }, kOne);
    add_case("DivConst", [](const Inputs& in, int n, float* d) { return BMath_DivConst(in.a.data(), kDiv, n, d); },
             [](const Inputs& in, std::size_t i) { return ld(in.a[i]) / kDiv; }, kOne);
    // The product and the sum may each round, hence twice the single-rounding tolerance.
    c.push_back({"AddProductConst",
                 [](const Inputs& in, int n, float* d) {
                     // The function adds to what the destination already holds, so the accumulator
                     // must be copied in before the call; ref starts from the same values.
                     std::copy_n(in.acc.begin(), n, d);
                     return BMath_AddProductConst(in.a.data(), kVal, n, d);
                 },
                 [](const Inputs& in, std::size_t i) { return ld(in.acc[i]) + ld(in.a[i]) * kVal; },
                 [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.acc[i])) + std::fabs(ld(in.a[i]) * kVal); },
                 2 * kOne});
    c.push_back({"Add", [](const Inputs& in, int n, float* d) { return BMath_Add(in.a.data(), in.b.data(), n, d); },
                 [](const Inputs& in, std::size_t i) { return ld(in.a[i]) + in.b[i]; },
                 [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.a[i])) + std::fabs(ld(in.b[i])); }, kOne});
    // Sub subtracts the first vector from the second.
    c.push_back({"Sub", [](const Inputs& in, int n, float* d) { return BMath_Sub(in.a.data(), in.b.data(), n, d); },
                 [](const Inputs& in, std::size_t i) { return ld(in.b[i]) - in.a[i]; },
                 [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.a[i])) + std::fabs(ld(in.b[i])); }, kOne});
    add_case("Mul", [](const Inputs& in, int n, float* d) { return BMath_Mul(in.a.data(), in.b.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return ld(in.a[i]) * in.b[i]; }, kOne);
    c.push_back({"AddProduct",
                 [](const Inputs& in, int n, float* d) {
                     std::copy_n(in.acc.begin(), n, d);
                     return BMath_AddProduct(in.a.data(), in.b.data(), n, d);
                 },
                 [](const Inputs& in, std::size_t i) { return ld(in.acc[i]) + ld(in.a[i]) * in.b[i]; },
                 [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.acc[i])) + std::fabs(ld(in.a[i]) * in.b[i]); },
                 2 * kOne});
    // A rel of zero gives a zero tolerance: the result must match exactly, since clearing a sign
    // needs no rounding.
    add_case("Abs", [](const Inputs& in, int n, float* d) { return BMath_Abs(in.a.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return std::fabs(ld(in.a[i])); }, 0.0);
    add_case("Sqr", [](const Inputs& in, int n, float* d) { return BMath_Sqr(in.a.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return ld(in.a[i]) * in.a[i]; }, kOne);
    // Reads pos rather than a, because a holds negative values, for which the root is NaN.
    add_case("Sqrt", [](const Inputs& in, int n, float* d) { return BMath_Sqrt(in.pos.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return std::sqrt(ld(in.pos[i])); }, kOne);
    // Negative inputs are wanted here: the cube root keeps the sign, so -8 gives -2.
    add_case("Cubrt", [](const Inputs& in, int n, float* d) { return BMath_Cubrt(in.a.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return std::cbrt(ld(in.a[i])); }, kLibm);
    // Exponents come from acc because e^50 is about 5e21 and e^-50 about 2e-22, both normal
    // floats, whereas the range of a reaches e^100, which overflows float.
    add_case("Exp", [](const Inputs& in, int n, float* d) { return BMath_Exp(in.acc.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return std::exp(ld(in.acc[i])); }, kLibm);
    // ln near 1 is near 0: the error is judged against the size of the argument's log scale.
    c.push_back({"Ln", [](const Inputs& in, int n, float* d) { return BMath_Ln(in.pos.data(), n, d); },
                 [](const Inputs& in, std::size_t i) { return std::log(ld(in.pos[i])); },
                 [](const Inputs& in, std::size_t i) { return std::fabs(std::log(ld(in.pos[i]))) + 1e-3L; }, kLibm});
    add_case("Arctan", [](const Inputs& in, int n, float* d) { return BMath_Arctan(in.a.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return std::atan(ld(in.a[i])); }, kLibm);
    // The mirror index uses the vector's size, so it holds only while n equals the length Inputs
    // was built with. For n = 3, element 0 reads a[2].
    add_case("Flip", [](const Inputs& in, int n, float* d) { return BMath_Flip(in.a.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return ld(in.a[in.a.size() - 1 - i]); }, 0.0);
    // Subtracts first, then divides: a = 5.75 gives (5.75 + 1.5) / 7.25 = 1. Near a = -1.5 the
    // result vanishes while the scale stays near 0.41.
    c.push_back({"Normalize",
                 [](const Inputs& in, int n, float* d) { return BMath_Normalize(in.a.data(), n, kSub, kDiv, d); },
                 [](const Inputs& in, std::size_t i) { return (ld(in.a[i]) - kSub) / kDiv; },
                 [](const Inputs& in, std::size_t i) { return (std::fabs(ld(in.a[i])) - kSub) / kDiv; }, 2 * kOne});
    add_case("Magnitude", [](const Inputs& in, int n, float* d) { return BMath_Magnitude(in.a.data(), in.b.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return std::hypot(ld(in.a[i]), ld(in.b[i])); }, kOne);
    // The first array is the x part and the second the y part, so atan2 takes them swapped. The
    // fixed scale, just above pi, allows about 1.3e-6 at every angle, including those near zero.
    c.push_back({"Phase", [](const Inputs& in, int n, float* d) { return BMath_Phase(in.a.data(), in.b.data(), n, d); },
                 [](const Inputs& in, std::size_t i) { return std::atan2(ld(in.b[i]), ld(in.a[i])); },
                 [](const Inputs&, std::size_t) { return 3.15L; }, kLibm});
    // Both squares are non-negative, so nothing cancels and the result can serve as its own scale.
    add_case("PowerSpectrum",
             [](const Inputs& in, int n, float* d) { return BMath_PowerSpectrum(in.a.data(), in.b.data(), n, d); },
             [](const Inputs& in, std::size_t i) { return ld(in.a[i]) * in.a[i] + ld(in.b[i]) * in.b[i]; }, kOne);
    return c;
}

TEST(BMathFloat, ElementWiseMatchesDoubleReference)
{
    for (int n : kLengths) {
        const Inputs in(n);
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + " len " + std::to_string(n));
            // No reference value reaches -12345 (the lowest possible is about -10050), so an
            // element the call left unwritten shows up as a mismatch. The add-product cases
            // overwrite this fill with acc.
            std::vector<float> out(static_cast<std::size_t>(n), -12345.0f);
            ASSERT_EQ(c.call(in, n, out.data()), BMATH_STS_NO_ERR);
            int bad = 0;
            // Stops after three bad elements, so a broken function does not flood the log for each
            // length.
            for (std::size_t i = 0; i < out.size() && bad < 3; ++i) {
                const long double ref = c.ref(in, i);
                const long double tol = c.rel * c.scale(in, i);
                // Written as a negated <= so that a NaN result, for which every comparison is
                // false, counts as a failure.
                if (!(std::fabs(out[i] - ref) <= tol)) {
                    ++bad;
                    ADD_FAILURE() << "element " << i << ": " << out[i] << " vs " << static_cast<double>(ref);
                }
            }
        }
    }
}

TEST(BMathFloat, InPlaceEqualsOutOfPlace)
{
    // An odd length leaves a remainder after any even vector width, and gives Flip a middle
    // element, index 500, that stays where it is.
    const int n = 1001;
    const std::vector<float> a = floats(n, -10.0f, 10.0f, 5);
    const std::vector<float> b = floats(n, -10.0f, 10.0f, 6);
    std::vector<float> expected(n);
    std::vector<float> io;

    ASSERT_EQ(BMath_Sub(a.data(), b.data(), n, expected.data()), 0);
    // The output replaces the second operand, the one being subtracted from.
    io = b;
    ASSERT_EQ(BMath_Sub(a.data(), io.data(), n, io.data()), 0);
    EXPECT_EQ(io, expected);

    ASSERT_EQ(BMath_Flip(a.data(), n, expected.data()), 0);
    io = a;
    // The hardest overlap: writing element 0 destroys the value that element 1000 needs, so both
    // ends must be read before either is written.
    ASSERT_EQ(BMath_Flip(io.data(), n, io.data()), 0);
    EXPECT_EQ(io, expected);

    ASSERT_EQ(BMath_Exp(a.data(), n, expected.data()), 0);
    io = a;
    ASSERT_EQ(BMath_Exp(io.data(), n, io.data()), 0);
    EXPECT_EQ(io, expected);
}

TEST(BMathFloat, SubtractsFirstFromSecondAndFlips)
{
    const float a[] = {1.0f, 2.0f, 3.0f};
    const float b[] = {10.0f, 20.0f, 30.0f};
    float d[3];
    // 10 - 1 = 9; the opposite operand order would give -9. Small integers are exact in float, so
    // plain equality is enough.
    ASSERT_EQ(BMath_Sub(a, b, 3, d), 0);
    EXPECT_EQ(std::vector<float>(d, d + 3), (std::vector<float>{9.0f, 18.0f, 27.0f}));
    ASSERT_EQ(BMath_Flip(a, 3, d), 0);
    EXPECT_EQ(std::vector<float>(d, d + 3), (std::vector<float>{3.0f, 2.0f, 1.0f}));
}

} // namespace
