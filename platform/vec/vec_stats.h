#pragma once
// Statistics, norms, dot products, window sums and convolution.
//
// Callers guarantee valid pointers and the lengths each function names; nothing here checks
// arguments. Float data is accumulated in double.

#include <cstdint>

namespace sonavix::vec {

// An extreme value and the index of its first occurrence. NaN elements are passed over;
// a vector of NaN only gives element 0.
struct Extreme {
    float value;
    int index;
};
// As Extreme for 16-bit data; the absolute value of -32768 is 32768 here.
struct Extreme16 {
    std::int32_t value;
    int index;
};

double sum(const float* src, int n);                  // n > 0
double mean(const float* src, int n);                 // n > 0
double std_dev(const float* src, int n, double* mean_out); // n >= 2, divides by n - 1
Extreme max_of(const float* src, int n);
Extreme min_of(const float* src, int n);
Extreme max_abs_of(const float* src, int n); // value is the absolute value
Extreme min_abs_of(const float* src, int n);
double norm_inf(const float* src, int n);
double norm_l1(const float* src, int n);
double norm_l2(const float* src, int n);
double dot(const float* a, const float* b, int n);

std::int64_t sum16(const std::int16_t* src, int n);
// Exact mean and n - 1 standard deviation; n >= 2 for the deviation.
double std_dev16(const std::int16_t* src, int n);
Extreme16 max_of16(const std::int16_t* src, int n);
Extreme16 min_of16(const std::int16_t* src, int n);
Extreme16 max_abs_of16(const std::int16_t* src, int n);
Extreme16 min_abs_of16(const std::int16_t* src, int n);
std::int64_t norm_l1_16(const std::int16_t* src, int n);
std::int64_t sum_squares16(const std::int16_t* src, int n);
std::int64_t dot16(const std::int16_t* a, const std::int16_t* b, int n);

// dst[i] = src[i] + ... + src[i + width - 1] for i = 0 .. n - 1; src holds n + width - 1
// elements. n > 0, width > 0.
void sum_windows16(const std::int16_t* src, float* dst, int n, int width);

// The part of the full linear convolution of src with taps (length nsrc + ntaps - 1) that
// starts at element bias: dst[j] = sum over k of taps[k] * src[j + bias - k], with src taken
// as zero outside 0 .. nsrc - 1. All lengths > 0.
void convolve_biased(const float* src, int nsrc, const float* taps, int ntaps, float* dst, int ndst,
                     int bias);

} // namespace sonavix::vec
