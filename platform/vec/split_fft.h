#pragma once
// Complex Fourier transform of one fixed length on split real/imaginary float arrays, over
// single-precision FFTW. Unscaled in both directions: inverse(forward(x)) = n * x.
//
// FFTW may execute a split-array plan only on arrays whose real-to-imaginary distances match
// the ones it was planned with, and a caller's arrays lie anywhere. So the plan works on a
// private block and a transform copies the data in and out (a few percent of the transform
// time); any overlap of the caller's arrays, in-place use included, is therefore safe.
//
// All planning and buffers are set up by create(); a transform allocates nothing. One object
// serves one caller at a time; separate objects are independent.

#include <memory>

struct fftwf_plan_s;

namespace sonavix::vec {

class SplitFft {
public:
    // nullptr when n <= 0 or the transform cannot be set up. Lengths that are powers of two
    // are planned by measurement, others by estimate (measuring large odd lengths is slow).
    static std::unique_ptr<SplitFft> create(int n);
    ~SplitFft();
    SplitFft(const SplitFft&) = delete;
    SplitFft& operator=(const SplitFft&) = delete;

    int size() const { return n_; }

    void forward(const float* re, const float* im, float* out_re, float* out_im);
    void inverse(const float* re, const float* im, float* out_re, float* out_im);

private:
    SplitFft() = default;

    int n_ = 0;
    fftwf_plan_s* plan_ = nullptr;
    float* block_ = nullptr; // input real, input imaginary, output real, output imaginary
};

bool is_power_of_two(int n);

} // namespace sonavix::vec
