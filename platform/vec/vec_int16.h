#pragma once
// Element-wise operations on 16-bit signed vectors with scale factor 0: the exact result is
// rounded to the nearest integer (halves to even) and saturated to -32768 .. 32767.
//
// Callers guarantee n > 0, valid pointers and non-zero divisors; nothing here checks
// arguments. A destination may coincide with a source; partial overlaps are not supported.

#include "platform/vec/vec_float.h" // LogDomain

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sonavix::vec {

inline std::int16_t saturate16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

// Nearest integer, halves to even, saturated; NaN never reaches here.
inline std::int16_t round_saturate16(double v)
{
    return static_cast<std::int16_t>(std::nearbyint(std::clamp(v, -32768.0, 32767.0)));
}

// num / den rounded to the nearest integer, halves to even; den != 0.
std::int64_t div_round_even(std::int64_t num, std::int64_t den);

void add_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n);
void sub_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n);
void mul_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n);
void div_const16(const std::int16_t* src, std::int16_t val, std::int16_t* dst, int n);

void add16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n);
void sub16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n); // a - b
void mul16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n);
void add_product16(const std::int16_t* a, const std::int16_t* b, std::int16_t* srcdst, int n);

void absolute16(const std::int16_t* src, std::int16_t* dst, int n);
void square16(const std::int16_t* src, std::int16_t* dst, int n);
// Negative elements give 0; returns true when there was one.
bool square_root16(const std::int16_t* src, std::int16_t* dst, int n);
void exponential16(const std::int16_t* src, std::int16_t* dst, int n);
// ln(0) gives -32768, ln(negative) gives 0.
LogDomain log_natural16(const std::int16_t* src, std::int16_t* dst, int n);

void normalize16(const std::int16_t* src, std::int16_t sub, std::int16_t div, std::int16_t* dst, int n);

void magnitude16(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n);
void phase16(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n);
void power_spectrum16(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n);

} // namespace sonavix::vec
