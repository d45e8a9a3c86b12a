// Statistics, norms, dot products, window sums and convolution.
#include "mathlib/bmath_check.h"
#include "platform/vec/vec_int16.h"
#include "platform/vec/vec_stats.h"

#include <new>
#include <vector>

namespace vec = sonavix::vec;
using bmath::check;

namespace {

// Shared body of the float statistics that take one source and give one value. f runs only after
// check has passed the length and both pointers, so a refused call leaves *out as it was. The
// result is narrowed to float once, here at the end.
template <class F>
int float_stat(const float* src, int len, float* out, F f)
{
    if (const int st = check(len, {src, out}))
        return st;
    *out = static_cast<float>(f(src, len));
    return BMATH_STS_NO_ERR;
}

// Here a null idx means that the caller wants no index, and is not an error. The Index entry
// points therefore have to refuse a null idx themselves before calling.
template <class F>
int float_extreme(const float* src, int len, float* out, int* idx, F f)
{
    // idx joins the pointer list only when present; listing a null one would make check refuse a
    // plain maximum or minimum.
    if (const int st = idx ? check(len, {src, out, idx}) : check(len, {src, out}))
        return st;
    const vec::Extreme e = f(src, len);
    *out = e.value;
    if (idx)
        *idx = e.index;
    return BMATH_STS_NO_ERR;
}

// The 16-bit twin of float_extreme, with the same meaning of a null idx. The value passes through
// saturate16 because a magnitude may not fit a short: the absolute value of -32768 is 32768 and is
// stored as 32767.
template <class F>
int int16_extreme(const short* src, int len, short* out, int* idx, F f)
{
    if (const int st = idx ? check(len, {src, out, idx}) : check(len, {src, out}))
        return st;
    const vec::Extreme16 e = f(src, len);
    *out = vec::saturate16(e.value);
    if (idx)
        *idx = e.index;
    return BMATH_STS_NO_ERR;
}

} // namespace

int BMath_Sum(const float* src, int len, float* out)
{
    return float_stat(src, len, out, vec::sum);
}

int BMath_Mean(const float* src, int len, float* out)
{
    return float_stat(src, len, out, vec::mean);
}

int BMath_StdDev(const float* src, int len, float* out)
{
    // A length of 1 is handed to check as 0, so it is refused like an empty vector; the divisor
    // len - 1 would be zero. Null pointers are still reported first.
    if (const int st = check(len > 1 ? len : 0, {src, out}))
        return st;
    *out = static_cast<float>(vec::std_dev(src, len, nullptr));
    return BMATH_STS_NO_ERR;
}

int BMath_MeanStdDev(const float* src, int len, float* mean, float* stddev)
{
    if (const int st = check(len > 1 ? len : 0, {src, mean, stddev}))
        return st;
    // std_dev hands back the mean it worked out on the way, so one call serves both outputs. Both
    // are stored only after src has been read.
    double m = 0.0;
    *stddev = static_cast<float>(vec::std_dev(src, len, &m));
    *mean = static_cast<float>(m);
    return BMATH_STS_NO_ERR;
}

int BMath_Max(const float* src, int len, float* out)
{
    return float_extreme(src, len, out, nullptr, vec::max_of);
}

int BMath_Min(const float* src, int len, float* out)
{
    return float_extreme(src, len, out, nullptr, vec::min_of);
}

int BMath_MaxAbs(const float* src, int len, float* out)
{
    return float_extreme(src, len, out, nullptr, vec::max_abs_of);
}

int BMath_MinAbs(const float* src, int len, float* out)
{
    return float_extreme(src, len, out, nullptr, vec::min_abs_of);
}

int BMath_MaxIndex(const float* src, int len, float* out, int* idx)
{
    // A null idx must be caught here, since float_extreme would take it as a request without an
    // index and report success.
    return idx ? float_extreme(src, len, out, idx, vec::max_of) : BMATH_STS_NULL_PTR_ERR;
}

int BMath_MinIndex(const float* src, int len, float* out, int* idx)
{
    return idx ? float_extreme(src, len, out, idx, vec::min_of) : BMATH_STS_NULL_PTR_ERR;
}

// The value is the magnitude, while the index leads back to the signed element: {3, -5, 5} gives 5
// and index 1.
int BMath_MaxAbsIndex(const float* src, int len, float* out, int* idx)
{
    return idx ? float_extreme(src, len, out, idx, vec::max_abs_of) : BMATH_STS_NULL_PTR_ERR;
}

int BMath_MinAbsIndex(const float* src, int len, float* out, int* idx)
{
    return idx ? float_extreme(src, len, out, idx, vec::min_abs_of) : BMATH_STS_NULL_PTR_ERR;
}

int BMath_NormC(const float* src, int len, float* out)
{
    return float_stat(src, len, out, vec::norm_inf);
}

int BMath_NormL1(const float* src, int len, float* out)
{
    return float_stat(src, len, out, vec::norm_l1);
}

int BMath_NormL2(const float* src, int len, float* out)
{
    return float_stat(src, len, out, vec::norm_l2);
}

int BMath_DotProd(const float* src1, const float* src2, int len, float* out)
{
    if (const int st = check(len, {src1, src2, out}))
        return st;
    *out = static_cast<float>(vec::dot(src1, src2, len));
    return BMATH_STS_NO_ERR;
}

// The division comes after the summing, so rounding happens once: a sum of 384 is 1.5 and gives 2,
// while 640 is 2.5 and also gives 2.
int BMath_Sum_16s(const short* src, int len, short* out)
{
    if (const int st = check(len, {src, out}))
        return st;
    *out = vec::saturate16(vec::div_round_even(vec::sum16(src, len), 256)); // scale 8
    return BMATH_STS_NO_ERR;
}

// A mean of shorts lies within the range of short, so saturate16 only narrows the type here. {1,
// 2} gives 1.5, rounded to 2.
int BMath_Mean_16s(const short* src, int len, short* out)
{
    if (const int st = check(len, {src, out}))
        return st;
    *out = vec::saturate16(vec::div_round_even(vec::sum16(src, len), len));
    return BMATH_STS_NO_ERR;
}

// Saturation does matter here, as a deviation with divisor len - 1 can exceed a short: {-32768,
// 32767} gives about 46340, stored as 32767.
int BMath_StdDev_16s(const short* src, int len, short* out)
{
    if (const int st = check(len > 1 ? len : 0, {src, out}))
        return st;
    *out = vec::round_saturate16(vec::std_dev16(src, len));
    return BMATH_STS_NO_ERR;
}

// std_dev16 gets only the samples, so the rounding of *mean does not enter the deviation.
int BMath_MeanStdDev_16s(const short* src, int len, short* mean, short* stddev)
{
    if (const int st = check(len > 1 ? len : 0, {src, mean, stddev}))
        return st;
    *mean = vec::saturate16(vec::div_round_even(vec::sum16(src, len), len));
    *stddev = vec::round_saturate16(vec::std_dev16(src, len));
    return BMATH_STS_NO_ERR;
}

int BMath_Max_16s(const short* src, int len, short* out)
{
    return int16_extreme(src, len, out, nullptr, vec::max_of16);
}

int BMath_Min_16s(const short* src, int len, short* out)
{
    return int16_extreme(src, len, out, nullptr, vec::min_of16);
}

int BMath_MaxAbs_16s(const short* src, int len, short* out)
{
    return int16_extreme(src, len, out, nullptr, vec::max_abs_of16);
}

int BMath_MinAbs_16s(const short* src, int len, short* out)
{
    return int16_extreme(src, len, out, nullptr, vec::min_abs_of16);
}

int BMath_MaxIndex_16s(const short* src, int len, short* out, int* idx)
{
    return idx ? int16_extreme(src, len, out, idx, vec::max_of16) : BMATH_STS_NULL_PTR_ERR;
}

int BMath_MinIndex_16s(const short* src, int len, short* out, int* idx)
{
    return idx ? int16_extreme(src, len, out, idx, vec::min_of16) : BMATH_STS_NULL_PTR_ERR;
}

int BMath_MaxAbsIndex_16s(const short* src, int len, short* out, int* idx)
{
    return idx ? int16_extreme(src, len, out, idx, vec::max_abs_of16) : BMATH_STS_NULL_PTR_ERR;
}

int BMath_MinAbsIndex_16s(const short* src, int len, short* out, int* idx)
{
    return idx ? int16_extreme(src, len, out, idx, vec::min_abs_of16) : BMATH_STS_NULL_PTR_ERR;
}

// Unlike BMath_MaxAbs_16s this needs no saturation: a float holds 32768, the magnitude of -32768,
// exactly.
int BMath_NormC_16s(const short* src, int len, float* out)
{
    if (const int st = check(len, {src, out}))
        return st;
    *out = static_cast<float>(vec::max_abs_of16(src, len).value);
    return BMATH_STS_NO_ERR;
}

int BMath_NormL1_16s(const short* src, int len, float* out)
{
    if (const int st = check(len, {src, out}))
        return st;
    *out = static_cast<float>(vec::norm_l1_16(src, len));
    return BMATH_STS_NO_ERR;
}

// The root is taken in double and narrowed once: {3, 4} sums to 25 and gives 5.
int BMath_NormL2_16s(const short* src, int len, float* out)
{
    if (const int st = check(len, {src, out}))
        return st;
    *out = static_cast<float>(std::sqrt(static_cast<double>(vec::sum_squares16(src, len))));
    return BMATH_STS_NO_ERR;
}

// Saturation is applied to the total, not to the single products: {200} with {200} gives 40000,
// stored as 32767.
int BMath_DotProd_16s(const short* src1, const short* src2, int len, short* out)
{
    if (const int st = check(len, {src1, src2, out}))
        return st;
    *out = vec::saturate16(vec::dot16(src1, src2, len));
    return BMATH_STS_NO_ERR;
}

int BMath_SumWindows_16s(const short* src, float* dst, int len, int width)
{
    if (const int st = check(len, {src, dst}))
        return st;
    // Tested after check, so a null pointer or bad len is reported before a bad width.
    if (width <= 0)
        return BMATH_STS_SIZE_ERR;
    // The last window starts at len - 1 and reads width elements: len 4 and width 3 need 6.
    // Widening before the addition keeps two large ints from overflowing.
    const std::size_t nsrc = static_cast<std::size_t>(len) + static_cast<std::size_t>(width) - 1;
    try {
        // A window reads elements that an earlier sum written into the same memory replaced.
        std::vector<short> copy;
        // Even with equal start addresses a copy is needed: a float covers two shorts, so storing
        // dst[0] would replace src[1], which the second window still reads.
        if (bmath::overlaps(dst, sizeof(float) * static_cast<std::size_t>(len), src, sizeof(short) * nsrc)) {
            copy.assign(src, src + nsrc);
            // The vector is declared outside this block because src points into it until
            // sum_windows16 returns.
            src = copy.data();
        }
        vec::sum_windows16(src, dst, len, width);
    } catch (const std::bad_alloc&) {
        return BMATH_STS_NO_MEM_ERR;
    }
    return BMATH_STS_NO_ERR;
}

int BMath_Convolve(const float* src, int srclen, const float* taps, int ntaps, float* dst, int dstlen, int bias)
{
    if (const int st = check(srclen, {src, taps, dst}))
        return st;
    // check has seen srclen only; the other two lengths are tested here.
    if (ntaps <= 0 || dstlen <= 0)
        return BMATH_STS_SIZE_ERR;
    // Computed in long long, since the sum of two ints may overflow. srclen 5 and ntaps 3 give 7,
    // so bias may be 0 to 6.
    const long long full = static_cast<long long>(srclen) + ntaps - 1;
    if (bias < 0 || bias >= full)
        return BMATH_STS_OUT_OF_RANGE_ERR;
    try {
        // Each output sums inputs that earlier outputs, written into the same memory, replaced:
        // such inputs are read from a copy.
        const std::size_t out_bytes = sizeof(float) * static_cast<std::size_t>(dstlen);
        // Each stays empty unless its input overlaps dst. The two tests are independent, as dst
        // may overlap both. Copying is finished before convolve_biased first writes dst.
        std::vector<float> src_copy, taps_copy;
        if (bmath::overlaps(dst, out_bytes, src, sizeof(float) * static_cast<std::size_t>(srclen))) {
            src_copy.assign(src, src + srclen);
            src = src_copy.data();
        }
        if (bmath::overlaps(dst, out_bytes, taps, sizeof(float) * static_cast<std::size_t>(ntaps))) {
            taps_copy.assign(taps, taps + ntaps);
            taps = taps_copy.data();
        }
        // With src {1, 2, 3} and taps {1, 1} the full result is {1, 3, 5, 3}; bias 1 and dstlen 4
        // give {3, 5, 3, 0}.
        vec::convolve_biased(src, srclen, taps, ntaps, dst, dstlen, bias);
    } catch (const std::bad_alloc&) {
        // Turns a failed allocation into a status, so that bad_alloc does not leave this C
        // interface.
        return BMATH_STS_NO_MEM_ERR;
    }
    return BMATH_STS_NO_ERR;
}
