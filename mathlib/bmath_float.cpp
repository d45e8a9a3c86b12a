// Float element-wise exports.
#include "mathlib/bmath_check.h"
#include "platform/vec/vec_float.h"
#include "platform/vec/vec_sort.h"

#include <new>

namespace vec = sonavix::vec;
using bmath::check;

namespace {

template <class Op>
int with_const(const float* src, float val, int len, float* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    op(src, val, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class Op>
int binary(const float* a, const float* b, int len, float* dst, Op op)
{
    if (const int st = check(len, {a, b, dst}))
        return st;
    op(a, b, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class Op>
int unary(const float* src, int len, float* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    op(src, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class Sort>
int sort_index(float* data, int len, int* idx, Sort sort)
{
    if (const int st = check(len, {data, idx}))
        return st;
    try {
        sort(data, len, idx);
    } catch (const std::bad_alloc&) {
        return BMATH_STS_NO_MEM_ERR;
    }
    return BMATH_STS_NO_ERR;
}

} // namespace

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
    if (const int st = check(len, {src, dst}))
        return st;
    if (val == 0.0f)
        return BMATH_STS_DIV_BY_ZERO_ERR;
    vec::div_const(src, val, dst, len);
    return BMATH_STS_NO_ERR;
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
    if (const int st = check(len, {src, dst}))
        return st;
    if (div == 0.0f)
        return BMATH_STS_DIV_BY_ZERO_ERR;
    vec::normalize(src, sub, div, dst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SortAscend(float* srcdst, int len)
{
    if (const int st = check(len, {srcdst}))
        return st;
    vec::sort_ascend(srcdst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SortDescend(float* srcdst, int len)
{
    if (const int st = check(len, {srcdst}))
        return st;
    vec::sort_descend(srcdst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SortIndexAscend(float* srcdst, int len, int* idx)
{
    return sort_index(srcdst, len, idx, [](float* d, int n, int* i) { vec::sort_index_ascend(d, n, i); });
}

int BMath_SortIndexDescend(float* srcdst, int len, int* idx)
{
    return sort_index(srcdst, len, idx, [](float* d, int n, int* i) { vec::sort_index_descend(d, n, i); });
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
