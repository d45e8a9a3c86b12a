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
// create() makes an estimated plan, which costs a few transforms at most, and has the planner
// thread measure a faster one (FftPlanner). While the planner thread measures for another
// object, the estimated plan is one of double precision, on a block of its own (twice the
// object's memory) that the object keeps to its end: the float results are then those of a
// double transform rounded. Each transform runs the measured plan once it exists, else the
// estimated one: it never waits for planning and allocates nothing. All plans compute the same
// transform; their results differ by float rounding only. One object serves one caller at a
// time; separate objects are independent.

#include "platform/vec/fft_planner.h"

#include <memory>

namespace sonavix::vec {

class SplitFft {
public:
    // nullptr when n <= 0 or the transform cannot be set up.
    static std::unique_ptr<SplitFft> create(int n);
    // Stops the measurement if it still runs (waiting at most one timed candidate of it).
    ~SplitFft();
    SplitFft(const SplitFft&) = delete;
    SplitFft& operator=(const SplitFft&) = delete;

    int size() const { return n_; }

    void forward(const float* re, const float* im, float* out_re, float* out_im);
    void inverse(const float* re, const float* im, float* out_re, float* out_im);

    // The plan the next transform runs (for tests).
    enum class Plan { measured, estimated, estimated_double };
    Plan plan() const;

private:
    explicit SplitFft(int n) : n_(n), in_(n), out_(n), job_(n) {}
    // The forward transform of (re, im) into (out_re, out_im).
    void run(const float* re, const float* im, float* out_re, float* out_im);

    int n_ = 0;
    fftwf_plan_s* estimated_ = nullptr; // forward, interleaved, in_ to out_
    FftBlock in_;                       // n interleaved complex values
    FftBlock out_;
    MeasureJob job_; // the measured plan, for arrays aligned as in_ and out_
    // Made in place of estimated_ while the planner thread measured: forward, interleaved, in
    // place on the block.
    fftw_plan_s* estimated_double_ = nullptr;
    std::unique_ptr<FftBlock> double_block_;
};

bool is_power_of_two(int n);

} // namespace sonavix::vec
