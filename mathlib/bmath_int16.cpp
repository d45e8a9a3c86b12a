// 16-bit element-wise exports (scale 0).
#include "mathlib/bmath_apply.h"
#include "platform/vec/vec_int16.h"
#include "platform/vec/vec_sort.h"

namespace vec = sonavix::vec;
using namespace bmath;

// Exports the 16-bit counterparts of the float array operations, through the same helpers and with
// the same order of checks: pointers, then length, then a zero divisor where there is one. The
// element type is deduced as short from the arguments, so constants and divisors are 16-bit as
// well. The in-place variants pass one array as both source and destination.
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
    return divide_by(src, val, len, dst, vec::div_const16);
}

int BMath_SubConst_16s_I(short* srcdst, short val, int len)
{
    // Passing srcdst twice is sound only while the primitive reads each element before writing it.
    return with_const(srcdst, val, len, srcdst, vec::sub_const16);
}

int BMath_Add_16s(const short* src1, const short* src2, int len, short* dst)
{
    return binary(src1, src2, len, dst, vec::add16);
}

int BMath_Sub_16s(const short* src1, const short* src2, int len, short* dst)
{
    // Swapped operands, as in the float export: src1 = 10 and src2 = 4 give -6.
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
    // A true result from the primitive becomes the negative-argument status, which therefore
    // arrives after the run rather than instead of it.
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
    // The primitive reports one outcome for the whole array, and log_status turns it into the
    // negative, zero or no-error status.
    return bmath::log_status(vec::log_natural16(src, dst, len));
}

int BMath_Normalize_16s(const short* src, int len, short sub, short div, short* dst)
{
    // Only div is tested for zero; sub reaches the primitive through the capture and may hold any
    // value.
    return divide_by(src, div, len, dst, [sub](const short* s, short d, short* o, int n) { vec::normalize16(s, sub, d, o, n); });
}

int BMath_SortAscend_16s(short* srcdst, int len)
{
    return sort_in_place(srcdst, len, vec::sort_ascend);
}

int BMath_SortDescend_16s(short* srcdst, int len)
{
    return sort_in_place(srcdst, len, vec::sort_descend);
}

int BMath_SortIndexAscend_16s(short* srcdst, int len, int* idx)
{
    // The short data selects the 16-bit version of a sort name the float exports use too. idx is
    // checked for null like the data and needs room for len entries.
    return sort_index(srcdst, len, idx, vec::sort_index_ascend);
}

int BMath_SortIndexDescend_16s(short* srcdst, int len, int* idx)
{
    return sort_index(srcdst, len, idx, vec::sort_index_descend);
}

int BMath_Magnitude_16s(const short* re, const short* im, int len, short* dst)
{
    return binary(re, im, len, dst, vec::magnitude16);
}

int BMath_Phase_16s(const short* re, const short* im, int len, short* dst)
{
    // Swapping the two parts changes a phase, though not a magnitude, so re has to stay first.
    return binary(re, im, len, dst, vec::phase16);
}

int BMath_PowerSpectrum_16s(const short* re, const short* im, int len, short* dst)
{
    return binary(re, im, len, dst, vec::power_spectrum16);
}
