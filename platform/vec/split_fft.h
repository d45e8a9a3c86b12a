#pragma once
// Complex Fourier transform of one fixed length on split real/imaginary float arrays, over
// single-precision FFTW. Unscaled in both directions: inverse(forward(x)) = n * x.
//
// FFTW may execute a split-array plan only on arrays whose real-to-imaginary distances match
// the ones it was planned with, and a caller's arrays lie anywhere. So the transform runs on a
// private interleaved block: the caller's arrays are interleaved into it and split out of it
// again. FFTW's interleaved transforms are fast enough that this beats a split plan on the
// caller's own arrays for all but small lengths, and any overlap of the caller's arrays,
// in-place use included, is safe.
//
// All planning and buffers are set up by create(); a transform allocates nothing. One object
// serves one caller at a time; separate objects are independent.

#include <memory>

struct fftwf_plan_s;

namespace sonavix::vec {

class SplitFft {
public:
    // nullptr when n <= 0 or the transform cannot be set up. Every length is planned by
    // estimate: creation costs a few transforms at most, the first transform no more than a
    // later one.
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
    fftwf_plan_s* plan_ = nullptr; // forward, interleaved, in_ to out_
    float* in_ = nullptr;          // n interleaved complex values
    float* out_ = nullptr;
};

bool is_power_of_two(int n);

} // namespace sonavix::vec
