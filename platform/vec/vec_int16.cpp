#include "platform/vec/vec_int16.h"

namespace sonavix::vec {

namespace {

inline std::int16_t clamp32(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

// For 16-bit operands a double quotient is exact enough: a true tie is represented exactly,
// and a non-tie lies at least 2^-17 away from one, far beyond the double's error.
inline std::int16_t quotient16(std::int32_t num, std::int32_t den)
{
    return round_saturate16(static_cast<double>(num) / static_cast<double>(den));
}

} // namespace

std::int64_t div_round_even(std::int64_t num, std::int64_t den)
{
    std::int64_t q = num / den;
    const std::int64_t r = num % den;
    if (r != 0) {
        const std::uint64_t twice_r = 2 * static_cast<std::uint64_t>(r < 0 ? -r : r);
        const std::uint64_t abs_den = static_cast<std::uint64_t>(den < 0 ? -den : den);
        if (twice_r > abs_den || (twice_r == abs_den && (q & 1) != 0))
            q += ((num < 0) != (den < 0)) ? -1 : 1;
    }
    return q;
}

void add_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(src[i] + val);
}

void sub_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(src[i] - val);
}

void mul_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(src[i] * val);
}

void div_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = quotient16(src[i], val);
}

void add16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(a[i] + b[i]);
}

void sub16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(a[i] - b[i]);
}

void mul16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(a[i] * b[i]);
}

void add_product16(const std::int16_t* a, const std::int16_t* b, std::int16_t* srcdst, int n)
{
    // At most 2^30 + 2^15 in magnitude: fits 32 bits.
    for (int i = 0; i < n; ++i)
        srcdst[i] = clamp32(srcdst[i] + a[i] * b[i]);
}

void absolute16(const std::int16_t* src, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(src[i] < 0 ? -src[i] : src[i]);
}

void square16(const std::int16_t* src, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = clamp32(src[i] * src[i]);
}

bool square_root16(const std::int16_t* src, std::int16_t* dst, int n)
{
    bool negative = false;
    for (int i = 0; i < n; ++i) {
        if (src[i] < 0) {
            negative = true;
            dst[i] = 0;
        } else {
            dst[i] = round_saturate16(std::sqrt(static_cast<double>(src[i])));
        }
    }
    return negative;
}

void exponential16(const std::int16_t* src, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = round_saturate16(std::exp(static_cast<double>(src[i])));
}

LogDomain log_natural16(const std::int16_t* src, std::int16_t* dst, int n)
{
    bool zero = false;
    bool negative = false;
    for (int i = 0; i < n; ++i) {
        if (src[i] > 0) {
            dst[i] = round_saturate16(std::log(static_cast<double>(src[i])));
        } else if (src[i] == 0) {
            zero = true;
            dst[i] = INT16_MIN;
        } else {
            negative = true;
            dst[i] = 0;
        }
    }
    return negative ? LogDomain::negative : zero ? LogDomain::zero : LogDomain::ok;
}

void normalize16(const std::int16_t* src, std::int16_t sub, std::int16_t div, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = quotient16(src[i] - sub, div);
}

void magnitude16(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::int64_t r = re[i];
        const std::int64_t m = im[i];
        dst[i] = round_saturate16(std::sqrt(static_cast<double>(r * r + m * m)));
    }
}

void phase16(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = round_saturate16(std::atan2(static_cast<double>(im[i]), static_cast<double>(re[i])));
}

void power_spectrum16(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::int64_t r = re[i];
        const std::int64_t m = im[i];
        dst[i] = saturate16(r * r + m * m);
    }
}

} // namespace sonavix::vec
