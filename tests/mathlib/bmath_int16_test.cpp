// 16-bit element-wise exports against an exact reference: scale 0, halves to even, saturated.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <algorithm>
#include <functional>

using namespace bmath_test;

namespace {

// Full-range data that starts with the values where saturation and rounding bite.
std::vector<short> full_range(int n, unsigned seed)
{
    std::vector<short> v = shorts(n, -32768, 32767, seed);
    const short edges[] = {-32768, 32767, 0, -1, 1, -32767, 2, -2};
    // The size test lets vectors shorter than the eight edges through, and the seed rotates the
    // list so that different edges meet. Seed 0 starts with -32768, 32767, 0 and seed 3 with -1,
    // 1, -32767, so a[0] * b[0] and a[1] + b[1] are both 32768, one past the range.
    for (std::size_t i = 0; i < v.size() && i < std::size(edges); ++i)
        v[i] = edges[(i + seed) % std::size(edges)];
    return v;
}

// The three full-range vectors use different seeds so that their edges do not line up. The narrow
// range of small is for Exp_16s: e^11 is about 59874, already past 32767, so full-range exponents
// would nearly all saturate or round to 0.
struct Inputs {
    std::vector<short> a, b, acc, small;
    explicit Inputs(int n) : a(full_range(n, 0)), b(full_range(n, 3)), acc(full_range(n, 5)), small(shorts(n, -20, 20, 7)) {}
};

// One export under test: call writes n results to its last argument, ref gives the expected value
// of one element, and status derives the expected return code from the data, since some codes
// depend on it. The inputs are const, so an in-place export works on a copy placed in the output
// buffer.
struct Case {
    const char* name;
    std::function<int(const Inputs&, int, short*)> call;
    std::function<short(const Inputs&, std::size_t)> ref;
    std::function<int(const Inputs&, int)> status; // expected status
};

int no_warning(const Inputs&, int)
{
    return BMATH_STS_NO_ERR;
}

// Widening here makes std::sqrt, std::exp and the other functions pick their long double
// overloads, so the only rounding to 16 bits happens in ref_round16.
long double ld(short x)
{
    return x;
}

std::vector<Case> cases()
{
    std::vector<Case> c = {
        {"AddConst_16s", [](const Inputs& in, int n, short* d) { return BMath_AddConst_16s(in.a.data(), 1000, n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] + 1000LL); }, no_warning},
        {"SubConst_16s", [](const Inputs& in, int n, short* d) { return BMath_SubConst_16s(in.a.data(), 1000, n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] - 1000LL); }, no_warning},
        {"SubConst_16s_I",
         [](const Inputs& in, int n, short* d) {
             // The in-place export reads its input from d, so d is filled first. Subtracting -1000
             // must act like adding 1000: 32767 would become 33767 and stays at 32767.
             std::copy_n(in.a.begin(), n, d);
             return BMath_SubConst_16s_I(d, -1000, n);
         },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] + 1000LL); }, no_warning},
        {"MulConst_16s", [](const Inputs& in, int n, short* d) { return BMath_MulConst_16s(in.a.data(), -3, n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] * -3LL); }, no_warning},
        {"Add_16s", [](const Inputs& in, int n, short* d) { return BMath_Add_16s(in.a.data(), in.b.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] + static_cast<long long>(in.b[i])); },
         no_warning},
        {"Sub_16s", [](const Inputs& in, int n, short* d) { return BMath_Sub_16s(in.a.data(), in.b.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.b[i] - static_cast<long long>(in.a[i])); },
         no_warning},
        {"Mul_16s", [](const Inputs& in, int n, short* d) { return BMath_Mul_16s(in.a.data(), in.b.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] * static_cast<long long>(in.b[i])); },
         no_warning},
        {"AddProduct_16s",
         [](const Inputs& in, int n, short* d) {
             // d is both accumulator and result. At index 3 acc is -32768, a is -1 and b is 2, so
             // the sum -32770 saturates to -32768.
             std::copy_n(in.acc.begin(), n, d);
             return BMath_AddProduct_16s(in.a.data(), in.b.data(), n, d);
         },
         [](const Inputs& in, std::size_t i) {
             // Saturation applies once, to the whole sum. With acc -32768 and a product 32767 * 2
             // the result is 32766; cutting the product to 32767 first would give -1.
             return ref_saturate16(in.acc[i] + in.a[i] * static_cast<long long>(in.b[i]));
         },
         no_warning},
        {"Abs_16s", [](const Inputs& in, int n, short* d) { return BMath_Abs_16s(in.a.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(std::abs(static_cast<long long>(in.a[i]))); },
         no_warning},
        {"Abs_16s_I",
         [](const Inputs& in, int n, short* d) {
             // Same in-place pattern: without this copy the export would take the absolute value
             // of the filler in d.
             std::copy_n(in.a.begin(), n, d);
             return BMath_Abs_16s_I(d, n);
         },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(std::abs(static_cast<long long>(in.a[i]))); },
         no_warning},
        {"Sqr_16s", [](const Inputs& in, int n, short* d) { return BMath_Sqr_16s(in.a.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_saturate16(in.a[i] * static_cast<long long>(in.a[i])); },
         no_warning},
        {"Sqrt_16s", [](const Inputs& in, int n, short* d) { return BMath_Sqrt_16s(in.a.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return in.a[i] < 0 ? short{0} : ref_round16(std::sqrt(ld(in.a[i]))); },
         [](const Inputs& in, int n) {
             // A negative element does not end the run: it yields 0, the others still get their
             // roots, and only the status tells. The scan covers the same n elements that the call
             // receives.
             return std::any_of(in.a.begin(), in.a.begin() + n, [](short x) { return x < 0; }) ? BMATH_STS_SQRT_NEG_ARG
                                                                                               : BMATH_STS_NO_ERR;
         }},
        {"Exp_16s", [](const Inputs& in, int n, short* d) { return BMath_Exp_16s(in.small.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_round16(std::exp(ld(in.small[i]))); }, no_warning},
        {"Ln_16s", [](const Inputs& in, int n, short* d) { return BMath_Ln_16s(in.a.data(), n, d); },
         [](const Inputs& in, std::size_t i) {
             // The logarithm of zero is represented by the lowest short, while a negative input
             // gives 0. A positive input cannot saturate, as ln(32767) is about 10.4.
             const short x = in.a[i];
             return x > 0 ? ref_round16(std::log(ld(x))) : x == 0 ? short{-32768} : short{0};
         },
         [](const Inputs& in, int n) {
             // A negative element outranks a zero, so the order of the two scans matters: {0, -1}
             // expects BMATH_STS_LN_NEG_ARG and {0, 1} expects BMATH_STS_LN_ZERO_ARG.
             const auto first = in.a.begin();
             if (std::any_of(first, first + n, [](short x) { return x < 0; }))
                 return BMATH_STS_LN_NEG_ARG;
             return std::find(first, first + n, short{0}) != first + n ? BMATH_STS_LN_ZERO_ARG : BMATH_STS_NO_ERR;
         }},
        {"Normalize_16s",
         [](const Inputs& in, int n, short* d) { return BMath_Normalize_16s(in.a.data(), n, 100, -7, d); },
         [](const Inputs& in, std::size_t i) { return ref_round16((ld(in.a[i]) - 100) / -7); }, no_warning},
        {"Magnitude_16s",
         [](const Inputs& in, int n, short* d) { return BMath_Magnitude_16s(in.a.data(), in.b.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_round16(std::hypot(ld(in.a[i]), ld(in.b[i]))); }, no_warning},
        {"Phase_16s", [](const Inputs& in, int n, short* d) { return BMath_Phase_16s(in.a.data(), in.b.data(), n, d); },
         [](const Inputs& in, std::size_t i) { return ref_round16(std::atan2(ld(in.b[i]), ld(in.a[i]))); }, no_warning},
        {"PowerSpectrum_16s",
         [](const Inputs& in, int n, short* d) { return BMath_PowerSpectrum_16s(in.a.data(), in.b.data(), n, d); },
         [](const Inputs& in, std::size_t i) {
             // Both squares are widened before they are added. Two inputs of -32768 sum to
             // 2147483648, one more than a 32-bit int can hold.
             return ref_saturate16(in.a[i] * static_cast<long long>(in.a[i]) + in.b[i] * static_cast<long long>(in.b[i]));
         },
         no_warning},
    };
    // Division rounds halves to even: 2 makes ties, -1 overflows -32768.
    for (short v : {short{2}, short{-3}, short{-1}, short{7}}) {
        // The divisor is captured by value because the stored functions outlive the loop variable.
        c.push_back({"DivConst_16s",
                     [v](const Inputs& in, int n, short* d) { return BMath_DivConst_16s(in.a.data(), v, n, d); },
                     [v](const Inputs& in, std::size_t i) { return ref_round16(ld(in.a[i]) / v); }, no_warning});
    }
    return c;
}

TEST(BMathInt16, ElementWiseMatchesExactReference)
{
    for (int n : kLengths) {
        const Inputs in(n);
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + " len " + std::to_string(n));
            // The filler 12345 makes an element that the export never wrote show up as a mismatch,
            // unless 12345 happens to be its expected value.
            std::vector<short> out(static_cast<std::size_t>(n), 12345);
            // A wrong status ends the whole test here, before the elements are compared.
            ASSERT_EQ(c.call(in, n, out.data()), c.status(in, n));
            int bad = 0;
            // Reporting stops after three mismatches per case, so one broken export does not flood
            // the log.
            for (std::size_t i = 0; i < out.size() && bad < 3; ++i) {
                if (out[i] != c.ref(in, i)) {
                    ++bad;
                    ADD_FAILURE() << "element " << i << ": " << out[i] << " vs " << c.ref(in, i);
                }
            }
        }
    }
}

TEST(BMathInt16, SaturatesAndRoundsHalvesToEven)
{
    const short max[] = {32767}, min[] = {-32768}, plus1[] = {1}, minus1[] = {-1};
    const short five[] = {5}, seven[] = {7}, minus5[] = {-5};
    // Runs a one-element call and compares it with a literal, so these checks do not depend on the
    // reference helpers used above.
    auto check = [](const char* what, const std::function<int(short*)>& call, short want) {
        short got = 12345;
        EXPECT_EQ(call(&got), BMATH_STS_NO_ERR) << what;
        EXPECT_EQ(got, want) << what;
    };
    check("32767 + 1", [&](short* d) { return BMath_Add_16s(max, plus1, 1, d); }, 32767);
    // The export subtracts its first argument from its second, so min goes second to get -32768 -
    // 1.
    check("-32768 - 1", [&](short* d) { return BMath_Sub_16s(plus1, min, 1, d); }, -32768);
    check("-32768 * -1", [&](short* d) { return BMath_Mul_16s(min, minus1, 1, d); }, 32767);
    check("|-32768|", [&](short* d) { return BMath_Abs_16s(min, 1, d); }, 32767);
    check("-32768 / -1", [&](short* d) { return BMath_DivConst_16s(min, -1, 1, d); }, 32767);
    // The three ties 2.5, 3.5 and -2.5 must give 2, 4 and -2. Rounding halves away from zero would
    // give 3 for the first, and truncation would give 3 for the second.
    check("5 / 2", [&](short* d) { return BMath_DivConst_16s(five, 2, 1, d); }, 2);
    check("7 / 2", [&](short* d) { return BMath_DivConst_16s(seven, 2, 1, d); }, 4);
    check("-5 / 2", [&](short* d) { return BMath_DivConst_16s(minus5, 2, 1, d); }, -2);
    // The magnitude 32768 does not fit a short, so the maximum saturates as well.
    check("max |-32768|", [&](short* d) { return BMath_MaxAbs_16s(min, 1, d); }, 32767);
}

} // namespace
