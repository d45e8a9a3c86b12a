// 16-bit element-wise exports (scale 0).
#include "mathlib/bmath_check.h"
#include "platform/vec/vec_int16.h"
#include "platform/vec/vec_sort.h"

#include <new>

namespace vec = sonavix::vec;
using bmath::check;

namespace {

template <class Op>
int with_const(const short* src, short val, int len, short* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    op(src, val, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class Op>
int binary(const short* a, const short* b, int len, short* dst, Op op)
{
    if (const int st = check(len, {a, b, dst}))
        return st;
    op(a, b, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class Op>
int unary(const short* src, int len, short* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    op(src, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class Sort>
int sort_index(short* data, int len, int* idx, Sort sort)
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

int BMath_AddConst_16s(const short* src, short val, int len, short* dst)
{
    return with_const(src, val, len, dst, vec::add_const16);
}

int BMath_SubConst_16s(const short* src, short val, int len, short* dst)
{
    return with_const(src, val, len, dst, vec::sub_const16);
}

int BMath_MulConst_16s(const short* src, short val, int len, short* dst)
{
    return with_const(src, val, len, dst, vec::mul_const16);
}

int BMath_DivConst_16s(const short* src, short val, int len, short* dst)
{
    if (const int st = check(len, {src, dst}))
        return st;
    if (val == 0)
        return BMATH_STS_DIV_BY_ZERO_ERR;
    vec::div_const16(src, val, dst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SubConst_16s_I(short* srcdst, short val, int len)
{
    return with_const(srcdst, val, len, srcdst, vec::sub_const16);
}

int BMath_Add_16s(const short* src1, const short* src2, int len, short* dst)
{
    return binary(src1, src2, len, dst, vec::add16);
}

int BMath_Sub_16s(const short* src1, const short* src2, int len, short* dst)
{
    return binary(src2, src1, len, dst, vec::sub16); // src2 - src1
}

int BMath_Mul_16s(const short* src1, const short* src2, int len, short* dst)
{
    return binary(src1, src2, len, dst, vec::mul16);
}

int BMath_AddProduct_16s(const short* src1, const short* src2, int len, short* srcdst)
{
    return binary(src1, src2, len, srcdst, vec::add_product16);
}

int BMath_Abs_16s(const short* src, int len, short* dst)
{
    return unary(src, len, dst, vec::absolute16);
}

int BMath_Abs_16s_I(short* srcdst, int len)
{
    return unary(srcdst, len, srcdst, vec::absolute16);
}

int BMath_Sqr_16s(const short* src, int len, short* dst)
{
    return unary(src, len, dst, vec::square16);
}

int BMath_Sqrt_16s(const short* src, int len, short* dst)
{
    if (const int st = check(len, {src, dst}))
        return st;
    return vec::square_root16(src, dst, len) ? BMATH_STS_SQRT_NEG_ARG : BMATH_STS_NO_ERR;
}

int BMath_Exp_16s(const short* src, int len, short* dst)
{
    return unary(src, len, dst, vec::exponential16);
}

int BMath_Ln_16s(const short* src, int len, short* dst)
{
    if (const int st = check(len, {src, dst}))
        return st;
    return bmath::log_status(vec::log_natural16(src, dst, len));
}

int BMath_Normalize_16s(const short* src, int len, short sub, short div, short* dst)
{
    if (const int st = check(len, {src, dst}))
        return st;
    if (div == 0)
        return BMATH_STS_DIV_BY_ZERO_ERR;
    vec::normalize16(src, sub, div, dst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SortAscend_16s(short* srcdst, int len)
{
    if (const int st = check(len, {srcdst}))
        return st;
    vec::sort_ascend(srcdst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SortDescend_16s(short* srcdst, int len)
{
    if (const int st = check(len, {srcdst}))
        return st;
    vec::sort_descend(srcdst, len);
    return BMATH_STS_NO_ERR;
}

int BMath_SortIndexAscend_16s(short* srcdst, int len, int* idx)
{
    return sort_index(srcdst, len, idx, [](short* d, int n, int* i) { vec::sort_index_ascend(d, n, i); });
}

int BMath_SortIndexDescend_16s(short* srcdst, int len, int* idx)
{
    return sort_index(srcdst, len, idx, [](short* d, int n, int* i) { vec::sort_index_descend(d, n, i); });
}

int BMath_Magnitude_16s(const short* re, const short* im, int len, short* dst)
{
    return binary(re, im, len, dst, vec::magnitude16);
}

int BMath_Phase_16s(const short* re, const short* im, int len, short* dst)
{
    return binary(re, im, len, dst, vec::phase16);
}

int BMath_PowerSpectrum_16s(const short* re, const short* im, int len, short* dst)
{
    return binary(re, im, len, dst, vec::power_spectrum16);
}
