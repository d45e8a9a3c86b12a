#include "platform/vec/vec_float.h"

#include <algorithm>
#include <cmath>

namespace sonavix::vec {

void add_const(const float* src, float val, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] + val;
}

void sub_const(const float* src, float val, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] - val;
}

void mul_const(const float* src, float val, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * val;
}

void div_const(const float* src, float val, float* dst, int n)
{
    // A true division, not a multiplication by the reciprocal: one rounding per element.
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] / val;
}

void add_product_const(const float* src, float val, float* srcdst, int n)
{
    for (int i = 0; i < n; ++i)
        srcdst[i] += src[i] * val;
}

void add(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

void sub(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] - b[i];
}

void mul(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}

void add_product(const float* a, const float* b, float* srcdst, int n)
{
    for (int i = 0; i < n; ++i)
        srcdst[i] += a[i] * b[i];
}

void absolute(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::fabs(src[i]);
}

void square(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * src[i];
}

bool square_root(const float* src, float* dst, int n)
{
    bool negative = false;
    for (int i = 0; i < n; ++i) {
        negative |= src[i] < 0.0f;
        dst[i] = std::sqrt(src[i]);
    }
    return negative;
}

void cube_root(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::cbrt(src[i]);
}

void exponential(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::exp(src[i]);
}

LogDomain log_natural(const float* src, float* dst, int n)
{
    bool zero = false;
    bool negative = false;
    for (int i = 0; i < n; ++i) {
        const float x = src[i];
        zero |= x == 0.0f;
        negative |= x < 0.0f;
        dst[i] = std::log(x);
    }
    return negative ? LogDomain::negative : zero ? LogDomain::zero : LogDomain::ok;
}

void arctangent(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::atan(src[i]);
}

void flip(const float* src, float* dst, int n)
{
    if (src == dst) {
        std::reverse(dst, dst + n);
        return;
    }
    for (int i = 0; i < n; ++i)
        dst[i] = src[n - 1 - i];
}

void normalize(const float* src, float sub, float div, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = (src[i] - sub) / div;
}

void magnitude(const float* re, const float* im, float* dst, int n)
{
    // Squares in double: no overflow for large floats, one rounding at the end.
    for (int i = 0; i < n; ++i) {
        const double r = re[i];
        const double m = im[i];
        dst[i] = static_cast<float>(std::sqrt(r * r + m * m));
    }
}

void phase(const float* re, const float* im, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::atan2(im[i], re[i]);
}

void power_spectrum(const float* re, const float* im, float* dst, int n)
{
    for (int i = 0; i < n; ++i) {
        const double r = re[i];
        const double m = im[i];
        dst[i] = static_cast<float>(r * r + m * m);
    }
}

} // namespace sonavix::vec
