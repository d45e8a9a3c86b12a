#include "platform/vec/split_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace sonavix::vec {

namespace {

// FFTW's planner is not thread-safe; execution of an existing plan is.
std::mutex& planner_mutex()
{
    static std::mutex m;
    return m;
}

// The block is private, so it aliases nothing the caller passes.
void interleave(const float* re, const float* im, float* __restrict block, int n)
{
    for (int i = 0; i < n; ++i) {
        block[2 * i] = re[i];
        block[2 * i + 1] = im[i];
    }
}

void deinterleave(const float* __restrict block, float* re, float* im, int n)
{
    for (int i = 0; i < n; ++i) {
        re[i] = block[2 * i];
        im[i] = block[2 * i + 1];
    }
}

} // namespace

bool is_power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

std::unique_ptr<SplitFft> SplitFft::create(int n)
{
    if (n <= 0 || static_cast<std::size_t>(n) > SIZE_MAX / (2 * sizeof(float)))
        return nullptr;
    std::unique_ptr<SplitFft> fft(new SplitFft);
    fft->n_ = n;
    fft->in_ = fftwf_alloc_real(2 * static_cast<std::size_t>(n));
    fft->out_ = fftwf_alloc_real(2 * static_cast<std::size_t>(n));
    if (!fft->in_ || !fft->out_)
        return nullptr; // the destructor frees what was allocated
    // Measuring finds faster plans than estimating (by a third at most for the lengths that
    // matter here), but it takes a third of a second at 2^14 and seconds above, and a bounded
    // measurement of a large length ends in the estimated plan anyway. So every length is
    // estimated; the block is written now so that the first transform does not map its pages.
    std::fill_n(fft->in_, 2 * static_cast<std::size_t>(n), 0.0f);
    std::fill_n(fft->out_, 2 * static_cast<std::size_t>(n), 0.0f);
    {
        std::lock_guard lock(planner_mutex());
        fft->plan_ = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(fft->in_),
                                       reinterpret_cast<fftwf_complex*>(fft->out_), FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (!fft->plan_)
        return nullptr;
    return fft;
}

SplitFft::~SplitFft()
{
    if (plan_) {
        std::lock_guard lock(planner_mutex());
        fftwf_destroy_plan(plan_);
    }
    fftwf_free(in_);
    fftwf_free(out_);
}

void SplitFft::forward(const float* re, const float* im, float* out_re, float* out_im)
{
    interleave(re, im, in_, n_);
    fftwf_execute(plan_);
    deinterleave(out_, out_re, out_im, n_);
}

void SplitFft::inverse(const float* re, const float* im, float* out_re, float* out_im)
{
    // The forward transform with real and imaginary parts swapped on both sides is the
    // unscaled inverse.
    interleave(im, re, in_, n_);
    fftwf_execute(plan_);
    deinterleave(out_, out_im, out_re, n_);
}

} // namespace sonavix::vec
