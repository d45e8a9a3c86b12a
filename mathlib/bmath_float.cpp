// Float element-wise exports.
#include "mathlib/bmath_apply.h"
#include "platform/vec/vec_float.h"
#include "platform/vec/vec_sort.h"

namespace vec = sonavix::vec;
using namespace bmath;

// Exports float array operations as thin wrappers that hand a primitive to a shared helper, which
// checks the arguments, runs it and returns a status. Null pointers are reported before a length
// of zero or less, and in both cases the primitive is not run. Square root and logarithm do their
// own check because their status also depends on what the primitive found in the data.
int BMath_AddConst(const float* src, float val, int len, float* dst)
{
    return with_const(src, val, len, dst, vec::add_const);
}

int BMath_SubConst(const float* src, float val, int len, float* dst)
{
    return with_const(src, val, len, dst, vec::sub_const);
}

int BMath_MulConst(const float* src, float val, int len, float* dst)
{
    return with_const(src, val, len, dst, vec::mul_const);
}

int BMath_DivConst(const float* src, float val, int len, float* dst)
{
    // A zero divisor is refused before the primitive runs, but only after the other checks: a null
    // src with val 0 reports the null pointer. Negative zero compares equal to 0 and is refused
    // too.
    return divide_by(src, val, len, dst, vec::div_const);
}

int BMath_AddProductConst(const float* src, float val, int len, float* srcdst)
{
    return with_const(src, val, len, srcdst, vec::add_product_const);
}

int BMath_Add(const float* src1, const float* src2, int len, float* dst)
{
    return binary(src1, src2, len, dst, vec::add);
}

int BMath_Sub(const float* src1, const float* src2, int len, float* dst)
{
    // The operands are swapped on purpose: src1 = 2 and src2 = 5 give 3, not -3.
    return binary(src2, src1, len, dst, vec::sub); // src2 - src1
}

int BMath_Mul(const float* src1, const float* src2, int len, float* dst)
{
    return binary(src1, src2, len, dst, vec::mul);
}

int BMath_AddProduct(const float* src1, const float* src2, int len, float* srcdst)
{
    return binary(src1, src2, len, srcdst, vec::add_product);
}

int BMath_Abs(const float* src, int len, float* dst)
{
    return unary(src, len, dst, vec::absolute);
}

int BMath_Sqr(const float* src, int len, float* dst)
{
    return unary(src, len, dst, vec::square);
}

int BMath_Sqrt(const float* src, int len, float* dst)
{
    if (const int st = check(len, {src, dst}))
        return st;
    // The negative-argument status is known only after the primitive has run on dst, so unlike a
    // null or size error it does not mean dst was left alone.
    return vec::square_root(src, dst, len) ? BMATH_STS_SQRT_NEG_ARG : BMATH_STS_NO_ERR;
}

int BMath_Cubrt(const float* src, int len, float* dst)
{
    return unary(src, len, dst, vec::cube_root);
}

int BMath_Exp(const float* src, int len, float* dst)
{
    return unary(src, len, dst, vec::exponential);
}

int BMath_Ln(const float* src, int len, float* dst)
{
    if (const int st = check(len, {src, dst}))
        return st;
    return bmath::log_status(vec::log_natural(src, dst, len));
}

int BMath_Arctan(const float* src, int len, float* dst)
{
    return unary(src, len, dst, vec::arctangent);
}

int BMath_Flip(const float* src, int len, float* dst)
{
    return unary(src, len, dst, vec::flip);
}

int BMath_Normalize(const float* src, int len, float sub, float div, float* dst)
{
    // The helper passes on a single scalar, the divisor it tests for zero, so the lambda carries
    // sub along.
    return divide_by(src, div, len, dst, [sub](const float* s, float d, float* o, int n) { vec::normalize(s, sub, d, o, n); });
}

int BMath_SortAscend(float* srcdst, int len)
{
    return sort_in_place(srcdst, len, vec::sort_ascend);
}

int BMath_SortDescend(float* srcdst, int len)
{
    return sort_in_place(srcdst, len, vec::sort_descend);
}

int BMath_SortIndexAscend(float* srcdst, int len, int* idx)
{
    // Unlike the plain sorts, this helper catches a failed allocation and returns it as a status,
    // so the exception does not reach the caller.
    return sort_index(srcdst, len, idx, vec::sort_index_ascend);
}

int BMath_SortIndexDescend(float* srcdst, int len, int* idx)
{
    return sort_index(srcdst, len, idx, vec::sort_index_descend);
}

int BMath_Magnitude(const float* re, const float* im, int len, float* dst)
{
    return binary(re, im, len, dst, vec::magnitude);
}

int BMath_Phase(const float* re, const float* im, int len, float* dst)
{
    return binary(re, im, len, dst, vec::phase);
}

int BMath_PowerSpectrum(const float* re, const float* im, int len, float* dst)
{
    return binary(re, im, len, dst, vec::power_spectrum);
}
