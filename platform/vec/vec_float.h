#pragma once
// Element-wise operations on 32-bit float vectors.
//
// Callers guarantee n > 0 and valid pointers; nothing here checks arguments. A destination
// may coincide with a source (in-place use); partially overlapping arrays are not supported.

namespace sonavix::vec {

// Which problem a logarithm met; the negative case wins when both occur.
enum class LogDomain { ok, zero, negative };

void add_const(const float* src, float val, float* dst, int n);
void sub_const(const float* src, float val, float* dst, int n);
void mul_const(const float* src, float val, float* dst, int n);
void div_const(const float* src, float val, float* dst, int n);
void add_product_const(const float* src, float val, float* srcdst, int n); // srcdst += src * val

void add(const float* a, const float* b, float* dst, int n);
void sub(const float* a, const float* b, float* dst, int n); // dst = a - b
void mul(const float* a, const float* b, float* dst, int n);
void add_product(const float* a, const float* b, float* srcdst, int n); // srcdst += a * b

void absolute(const float* src, float* dst, int n);
void square(const float* src, float* dst, int n);
// Returns true when an element was negative (its result is NaN).
bool square_root(const float* src, float* dst, int n);
void cube_root(const float* src, float* dst, int n);
void exponential(const float* src, float* dst, int n);
// ln(0) = -inf, ln(negative) = NaN.
LogDomain log_natural(const float* src, float* dst, int n);
void arctangent(const float* src, float* dst, int n);

void flip(const float* src, float* dst, int n);
void normalize(const float* src, float sub, float div, float* dst, int n); // (src - sub) / div

void magnitude(const float* re, const float* im, float* dst, int n);
void phase(const float* re, const float* im, float* dst, int n);
void power_spectrum(const float* re, const float* im, float* dst, int n);

} // namespace sonavix::vec
