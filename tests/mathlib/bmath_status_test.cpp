// Statuses: every vector export checks its own pointers and lengths; errors write nothing;
// warnings and argument errors as documented.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <array>
#include <functional>

using namespace bmath_test;

namespace {

// Buffers for the pointer arguments, numbered in argument order; one of them may be NULL.
struct Args {
    // Well below the 64 elements of each buffer, because some calls read past len: SumWindows with
    // width 2 reads len + 1 elements.
    int len = 4;
    // Argument number to pass as NULL; -1 matches no argument, so by default each pointer is
    // valid.
    int null_at = -1;
    std::array<std::vector<float>, 4> fb;
    std::array<std::vector<short>, 4> sb;
    std::array<std::vector<int>, 4> ib;
    Args()
    {
        // A positive fill keeps the plain call free of warnings: Sqrt and Ln report negative
        // arguments, and Ln reports zero too, which would spoil the expected success status.
        for (auto& b : fb)
            b.assign(64, 2.0f);
        for (auto& b : sb)
            b.assign(64, 2);
        for (auto& b : ib)
            b.assign(64, 0);
    }
    // The three accessors share one numbering across the element types, so null_at = 2 hits the
    // third pointer whether it is a float, short or int buffer. A row must therefore use each
    // number once and start from 0.
    float* f(int k) { return k == null_at ? nullptr : fb[k].data(); }
    short* s(int k) { return k == null_at ? nullptr : sb[k].data(); }
    int* i(int k) { return k == null_at ? nullptr : ib[k].data(); }
};

// One export with its calling sequence hidden behind a common signature, so the test can vary
// pointers and length without knowing the parameter order. The pointers field is the number of
// pointer arguments, and the test makes 0 to pointers - 1 NULL in turn.
struct Export {
    const char* name;
    int pointers;
    std::function<int(Args&)> call;
};

// The expr argument is the whole parenthesised argument list, so its commas do not split the macro
// call, and placing it after the name forms the function call. The lambda captures nothing and
// reads the Args on each call, so changes to len and null_at made beforehand take effect.
#define ROW(name, pointers, expr) {#name, pointers, [](Args& a) { return name expr; }}

const std::vector<Export>& exports()
{
    // Built once, on the first call, and shared by later ones. In a row, in-place exports count a
    // single pointer, and fixed arguments such as a divisor of 1 or a width of 2 are valid, so
    // that len and the NULL slot are the sole causes of an error.
    static const std::vector<Export> rows = {
        ROW(BMath_AddConst, 2, (a.f(0), 1.0f, a.len, a.f(1))),
        ROW(BMath_SubConst, 2, (a.f(0), 1.0f, a.len, a.f(1))),
        ROW(BMath_MulConst, 2, (a.f(0), 1.0f, a.len, a.f(1))),
        ROW(BMath_DivConst, 2, (a.f(0), 1.0f, a.len, a.f(1))),
        ROW(BMath_AddProductConst, 2, (a.f(0), 1.0f, a.len, a.f(1))),
        ROW(BMath_Add, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_Sub, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_Mul, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_AddProduct, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_Abs, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Sqr, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Sqrt, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Cubrt, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Exp, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Ln, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Arctan, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Flip, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Normalize, 2, (a.f(0), a.len, 0.0f, 1.0f, a.f(1))),
        ROW(BMath_SortAscend, 1, (a.f(0), a.len)),
        ROW(BMath_SortDescend, 1, (a.f(0), a.len)),
        ROW(BMath_SortIndexAscend, 2, (a.f(0), a.len, a.i(1))),
        ROW(BMath_SortIndexDescend, 2, (a.f(0), a.len, a.i(1))),
        ROW(BMath_Magnitude, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_Phase, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_PowerSpectrum, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_AddConst_16s, 2, (a.s(0), 1, a.len, a.s(1))),
        ROW(BMath_SubConst_16s, 2, (a.s(0), 1, a.len, a.s(1))),
        ROW(BMath_MulConst_16s, 2, (a.s(0), 1, a.len, a.s(1))),
        ROW(BMath_DivConst_16s, 2, (a.s(0), 1, a.len, a.s(1))),
        ROW(BMath_SubConst_16s_I, 1, (a.s(0), 1, a.len)),
        ROW(BMath_Add_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_Sub_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_Mul_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_AddProduct_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_Abs_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Abs_16s_I, 1, (a.s(0), a.len)),
        ROW(BMath_Sqr_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Sqrt_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Exp_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Ln_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Normalize_16s, 2, (a.s(0), a.len, 0, 1, a.s(1))),
        ROW(BMath_SortAscend_16s, 1, (a.s(0), a.len)),
        ROW(BMath_SortDescend_16s, 1, (a.s(0), a.len)),
        ROW(BMath_SortIndexAscend_16s, 2, (a.s(0), a.len, a.i(1))),
        ROW(BMath_SortIndexDescend_16s, 2, (a.s(0), a.len, a.i(1))),
        ROW(BMath_Magnitude_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_Phase_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_PowerSpectrum_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_Sum, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Mean, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_StdDev, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_MeanStdDev, 3, (a.f(0), a.len, a.f(1), a.f(2))),
        ROW(BMath_Max, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_Min, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_MaxAbs, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_MinAbs, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_MaxIndex, 3, (a.f(0), a.len, a.f(1), a.i(2))),
        ROW(BMath_MinIndex, 3, (a.f(0), a.len, a.f(1), a.i(2))),
        ROW(BMath_MaxAbsIndex, 3, (a.f(0), a.len, a.f(1), a.i(2))),
        ROW(BMath_MinAbsIndex, 3, (a.f(0), a.len, a.f(1), a.i(2))),
        ROW(BMath_NormC, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_NormL1, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_NormL2, 2, (a.f(0), a.len, a.f(1))),
        ROW(BMath_DotProd, 3, (a.f(0), a.f(1), a.len, a.f(2))),
        ROW(BMath_Sum_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Mean_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_StdDev_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_MeanStdDev_16s, 3, (a.s(0), a.len, a.s(1), a.s(2))),
        ROW(BMath_Max_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_Min_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_MaxAbs_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_MinAbs_16s, 2, (a.s(0), a.len, a.s(1))),
        ROW(BMath_MaxIndex_16s, 3, (a.s(0), a.len, a.s(1), a.i(2))),
        ROW(BMath_MinIndex_16s, 3, (a.s(0), a.len, a.s(1), a.i(2))),
        ROW(BMath_MaxAbsIndex_16s, 3, (a.s(0), a.len, a.s(1), a.i(2))),
        ROW(BMath_MinAbsIndex_16s, 3, (a.s(0), a.len, a.s(1), a.i(2))),
        ROW(BMath_NormC_16s, 2, (a.s(0), a.len, a.f(1))),
        ROW(BMath_NormL1_16s, 2, (a.s(0), a.len, a.f(1))),
        ROW(BMath_NormL2_16s, 2, (a.s(0), a.len, a.f(1))),
        ROW(BMath_DotProd_16s, 3, (a.s(0), a.s(1), a.len, a.s(2))),
        ROW(BMath_SumWindows_16s, 2, (a.s(0), a.f(1), a.len, 2)),
        ROW(BMath_Convolve, 3, (a.f(0), a.len, a.f(1), 2, a.f(2), 2, 0)),
    };
    return rows;
}

#undef ROW

TEST(BMathStatus, EveryVectorExportChecksPointersThenLength)
{
    // Guards against a row being dropped by accident; adding an export to the table means raising
    // this number as well.
    ASSERT_EQ(exports().size(), 82u);
    for (const Export& e : exports()) {
        SCOPED_TRACE(e.name);
        {
            // New buffers for each call, since the in-place exports overwrite their input and a
            // result must not leak into the next check.
            Args a;
            EXPECT_EQ(e.call(a), BMATH_STS_NO_ERR);
        }
        for (int k = 0; k < e.pointers; ++k) {
            Args a;
            // The other pointers stay valid, so the error can come from argument k alone. If an
            // export skipped the check for one of its pointers, the message would name which.
            a.null_at = k;
            a.len = 0; // a NULL pointer is reported before a bad length
            EXPECT_EQ(e.call(a), BMATH_STS_NULL_PTR_ERR) << "pointer " << k;
        }
        // The last value is the smallest int, written as a difference because 2147483648 does not
        // fit in an int. It catches length checks that go through negation or subtraction and
        // overflow.
        for (int len : {0, -1, -2147483647 - 1}) {
            Args a;
            a.len = len;
            // Inputs and outputs alike get the marker value, so the comparison after the call
            // needs no knowledge of which buffer the export writes to.
            for (auto& b : a.fb)
                b.assign(64, -99.0f);
            for (auto& b : a.sb)
                b.assign(64, -99);
            EXPECT_EQ(e.call(a), BMATH_STS_SIZE_ERR) << "len " << len;
            // The whole 64 elements are compared, not just the first len, because with a bad
            // length there is no valid range in which a write would be acceptable.
            for (const auto& b : a.fb)
                EXPECT_EQ(b, std::vector<float>(64, -99.0f)) << "an error wrote to a buffer";
            for (const auto& b : a.sb)
                EXPECT_EQ(b, std::vector<short>(64, -99)) << "an error wrote to a buffer";
        }
    }
}

TEST(BMathStatus, ArgumentErrorsAndWarnings)
{
    // The mixed arrays put the zero before the negative value, so the rows using them show that
    // the negative-argument warning wins over the zero one even when zero is met first.
    const float fz[] = {0.0f}, fneg[] = {-1.0f}, fmix[] = {0.0f, -1.0f, 4.0f}, fpos[] = {1.0f, 2.0f};
    const short sz[] = {0}, sneg[] = {-4}, smix[] = {0, -1, 4}, spos[] = {1, 2};
    // The call receives both a float and a short buffer and uses the one it needs, so both element
    // types fit in one table.
    struct Row {
        const char* what;
        std::function<int(float*, short*)> call;
        int want;
    };
    // The lambdas refer to the input arrays above by reference, so the rows must not outlive this
    // test body. For Convolve, 2 samples with 2 taps give a full length of 3: biases 0 to 2 are
    // valid, 2 being the last, while 3 and -1 are out of range.
    const Row rows[] = {
        {"DivConst by 0", [&](float* f, short*) { return BMath_DivConst(fpos, 0.0f, 2, f); }, BMATH_STS_DIV_BY_ZERO_ERR},
        {"DivConst_16s by 0", [&](float*, short* s) { return BMath_DivConst_16s(spos, 0, 2, s); }, BMATH_STS_DIV_BY_ZERO_ERR},
        {"Normalize by 0", [&](float* f, short*) { return BMath_Normalize(fpos, 2, 1.0f, 0.0f, f); }, BMATH_STS_DIV_BY_ZERO_ERR},
        {"Normalize_16s by 0", [&](float*, short* s) { return BMath_Normalize_16s(spos, 2, 1, 0, s); },
         BMATH_STS_DIV_BY_ZERO_ERR},
        {"StdDev of 1", [&](float* f, short*) { return BMath_StdDev(fpos, 1, f); }, BMATH_STS_SIZE_ERR},
        {"MeanStdDev of 1", [&](float* f, short*) { return BMath_MeanStdDev(fpos, 1, f, f + 1); }, BMATH_STS_SIZE_ERR},
        {"StdDev_16s of 1", [&](float*, short* s) { return BMath_StdDev_16s(spos, 1, s); }, BMATH_STS_SIZE_ERR},
        {"MeanStdDev_16s of 1", [&](float*, short* s) { return BMath_MeanStdDev_16s(spos, 1, s, s + 1); },
         BMATH_STS_SIZE_ERR},
        {"SumWindows width 0", [&](float* f, short*) { return BMath_SumWindows_16s(spos, f, 1, 0); }, BMATH_STS_SIZE_ERR},
        {"Convolve no taps", [&](float* f, short*) { return BMath_Convolve(fpos, 2, fpos, 0, f, 2, 0); }, BMATH_STS_SIZE_ERR},
        {"Convolve no output", [&](float* f, short*) { return BMath_Convolve(fpos, 2, fpos, 2, f, 0, 0); },
         BMATH_STS_SIZE_ERR},
        {"Convolve bias -1", [&](float* f, short*) { return BMath_Convolve(fpos, 2, fpos, 2, f, 2, -1); },
         BMATH_STS_OUT_OF_RANGE_ERR},
        {"Convolve bias past the end", [&](float* f, short*) { return BMath_Convolve(fpos, 2, fpos, 2, f, 2, 3); },
         BMATH_STS_OUT_OF_RANGE_ERR},
        {"Convolve last bias", [&](float* f, short*) { return BMath_Convolve(fpos, 2, fpos, 2, f, 2, 2); },
         BMATH_STS_NO_ERR},
        {"Sqrt of -1", [&](float* f, short*) { return BMath_Sqrt(fneg, 1, f); }, BMATH_STS_SQRT_NEG_ARG},
        {"Sqrt_16s of -4", [&](float*, short* s) { return BMath_Sqrt_16s(sneg, 1, s); }, BMATH_STS_SQRT_NEG_ARG},
        {"Ln of 0", [&](float* f, short*) { return BMath_Ln(fz, 1, f); }, BMATH_STS_LN_ZERO_ARG},
        {"Ln of -1", [&](float* f, short*) { return BMath_Ln(fneg, 1, f); }, BMATH_STS_LN_NEG_ARG},
        {"Ln of 0 and -1", [&](float* f, short*) { return BMath_Ln(fmix, 3, f); }, BMATH_STS_LN_NEG_ARG},
        {"Ln_16s of 0", [&](float*, short* s) { return BMath_Ln_16s(sz, 1, s); }, BMATH_STS_LN_ZERO_ARG},
        {"Ln_16s of 0 and -1", [&](float*, short* s) { return BMath_Ln_16s(smix, 3, s); }, BMATH_STS_LN_NEG_ARG},
    };
    for (const Row& r : rows) {
        // Four elements are enough for the longest write of a row, the three results of Ln over a
        // mixed array. Both vectors are made anew per row, so an earlier result cannot hide a
        // write.
        std::vector<float> f(4, -99.0f);
        std::vector<short> s(4, -99);
        EXPECT_EQ(r.call(f.data(), s.data()), r.want) << r.what;
        // Negative statuses are errors and must leave both buffers untouched. Warnings and success
        // are not negative and may write, so they skip this check.
        if (r.want < 0) {
            EXPECT_EQ(f, std::vector<float>(4, -99.0f)) << r.what << " wrote a result";
            EXPECT_EQ(s, std::vector<short>(4, -99)) << r.what << " wrote a result";
        }
    }

    // Warnings still deliver every result.
    float f[3];
    short s[3];
    ASSERT_EQ(BMath_Ln(fmix, 3, f), BMATH_STS_LN_NEG_ARG);
    // The elements are checked one by one because each has its own outcome: the logarithm of 0 is
    // minus infinity, that of -1 is NaN, and the valid 4 after them must still be computed.
    EXPECT_TRUE(std::isinf(f[0]) && f[0] < 0);
    EXPECT_TRUE(std::isnan(f[1]));
    // Compared within a few float steps, since the library's logarithm need not match std::log to
    // the last bit.
    EXPECT_FLOAT_EQ(f[2], std::log(4.0f));
    ASSERT_EQ(BMath_Ln_16s(smix, 3, s), BMATH_STS_LN_NEG_ARG);
    // Shorts have no infinity or NaN, so 0 gives the lowest value, -32768, and a negative argument
    // gives 0. The logarithm of 4 is about 1.39 and rounds to 1.
    EXPECT_EQ(std::vector<short>(s, s + 3), (std::vector<short>{-32768, 0, 1}));
    ASSERT_EQ(BMath_Sqrt(fneg, 1, f), BMATH_STS_SQRT_NEG_ARG);
    // NaN compares unequal even to itself, so the result has to be tested with isnan.
    EXPECT_TRUE(std::isnan(f[0]));
}

} // namespace
