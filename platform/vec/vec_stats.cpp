#include "platform/vec/vec_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonavix::vec {

namespace {

// First index whose key is strictly better than every earlier one; NaN keys never win.
template <class Key, class Better>
Extreme extreme(const float* src, int n, Key key, float start, Better better)
{
    float best = start;
    int index = -1;
    for (int i = 0; i < n; ++i) {
        const float k = key(src[i]);
        if (better(k, best)) {
            best = k;
            index = i;
        }
    }
    if (index >= 0)
        return {best, index};
    // Every element is NaN or equal to the start value (an infinity).
    for (int i = 0; i < n; ++i) {
        if (!std::isnan(src[i]))
            return {key(src[i]), i};
    }
    return {key(src[0]), 0};
}

template <class Key, class Better>
Extreme16 extreme16(const std::int16_t* src, int n, Key key, Better better)
{
    std::int32_t best = key(src[0]);
    int index = 0;
    for (int i = 1; i < n; ++i) {
        const std::int32_t k = key(src[i]);
        if (better(k, best)) {
            best = k;
            index = i;
        }
    }
    return {best, index};
}

const auto identity = [](auto x) { return x; };
const auto magnitude_of = [](float x) { return std::fabs(x); };
const auto magnitude16_of = [](std::int16_t x) { return x < 0 ? -std::int32_t{x} : std::int32_t{x}; };
const auto greater = [](auto a, auto b) { return a > b; };
const auto less = [](auto a, auto b) { return a < b; };
constexpr float inf = std::numeric_limits<float>::infinity();

} // namespace

double sum(const float* src, int n)
{
    double acc = 0.0;
    for (int i = 0; i < n; ++i)
        acc += src[i];
    return acc;
}

double mean(const float* src, int n)
{
    return sum(src, n) / n;
}

double std_dev(const float* src, int n, double* mean_out)
{
    const double m = mean(src, n);
    double acc = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = src[i] - m;
        acc += d * d;
    }
    if (mean_out)
        *mean_out = m;
    return std::sqrt(acc / (n - 1));
}

Extreme max_of(const float* src, int n)
{
    return extreme(src, n, identity, -inf, greater);
}

Extreme min_of(const float* src, int n)
{
    return extreme(src, n, identity, inf, less);
}

Extreme max_abs_of(const float* src, int n)
{
    return extreme(src, n, magnitude_of, -1.0f, greater);
}

Extreme min_abs_of(const float* src, int n)
{
    return extreme(src, n, magnitude_of, inf, less);
}

double norm_inf(const float* src, int n)
{
    return max_abs_of(src, n).value;
}

double norm_l1(const float* src, int n)
{
    double acc = 0.0;
    for (int i = 0; i < n; ++i)
        acc += std::fabs(static_cast<double>(src[i]));
    return acc;
}

double norm_l2(const float* src, int n)
{
    double acc = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = src[i];
        acc += x * x;
    }
    return std::sqrt(acc);
}

double dot(const float* a, const float* b, int n)
{
    double acc = 0.0;
    for (int i = 0; i < n; ++i)
        acc += static_cast<double>(a[i]) * b[i];
    return acc;
}

std::int64_t sum16(const std::int16_t* src, int n)
{
    std::int64_t acc = 0;
    for (int i = 0; i < n; ++i)
        acc += src[i];
    return acc;
}

double std_dev16(const std::int16_t* src, int n)
{
    // n * sum(x^2) - sum(x)^2 is exact in 128 bits for any int length.
    const __int128 s = sum16(src, n);
    const __int128 q = sum_squares16(src, n);
    const __int128 num = static_cast<__int128>(n) * q - s * s;
    const double den = static_cast<double>(n) * static_cast<double>(n - 1);
    return std::sqrt(static_cast<double>(num) / den);
}

Extreme16 max_of16(const std::int16_t* src, int n)
{
    return extreme16(src, n, [](std::int16_t x) { return std::int32_t{x}; }, greater);
}

Extreme16 min_of16(const std::int16_t* src, int n)
{
    return extreme16(src, n, [](std::int16_t x) { return std::int32_t{x}; }, less);
}

Extreme16 max_abs_of16(const std::int16_t* src, int n)
{
    return extreme16(src, n, magnitude16_of, greater);
}

Extreme16 min_abs_of16(const std::int16_t* src, int n)
{
    return extreme16(src, n, magnitude16_of, less);
}

std::int64_t norm_l1_16(const std::int16_t* src, int n)
{
    std::int64_t acc = 0;
    for (int i = 0; i < n; ++i)
        acc += magnitude16_of(src[i]);
    return acc;
}

std::int64_t sum_squares16(const std::int16_t* src, int n)
{
    std::int64_t acc = 0;
    for (int i = 0; i < n; ++i)
        acc += std::int32_t{src[i]} * src[i];
    return acc;
}

std::int64_t dot16(const std::int16_t* a, const std::int16_t* b, int n)
{
    std::int64_t acc = 0;
    for (int i = 0; i < n; ++i)
        acc += std::int32_t{a[i]} * b[i];
    return acc;
}

void sum_windows16(const std::int16_t* src, float* dst, int n, int width)
{
    // Sliding sum: add the element entering the window, drop the one leaving it. Indices in
    // 64 bits: n + width may exceed an int.
    std::int64_t acc = 0;
    for (std::int64_t k = 0; k < width; ++k)
        acc += src[k];
    dst[0] = static_cast<float>(acc);
    const std::int16_t* entering = src + width;
    for (std::int64_t i = 1; i < n; ++i) {
        acc += entering[i - 1] - src[i - 1];
        dst[i] = static_cast<float>(acc);
    }
}

void convolve_biased(const float* src, int nsrc, const float* taps, int ntaps, float* dst, int ndst,
                     int bias)
{
    for (int j = 0; j < ndst; ++j) {
        const std::int64_t m = std::int64_t{j} + bias; // index into the full convolution
        const std::int64_t k_first = std::max<std::int64_t>(0, m - nsrc + 1);
        const std::int64_t k_last = std::min<std::int64_t>(ntaps - 1, m);
        double acc = 0.0;
        for (std::int64_t k = k_first; k <= k_last; ++k)
            acc += static_cast<double>(taps[k]) * src[m - k];
        dst[j] = static_cast<float>(acc);
    }
}

} // namespace sonavix::vec
