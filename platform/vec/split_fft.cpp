#include "platform/vec/split_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdint>

namespace sonavix::vec {

namespace {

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
    std::unique_ptr<SplitFft> fft(new SplitFft(n));
    fft->in_ = fftwf_alloc_real(2 * static_cast<std::size_t>(n));
    fft->out_ = fftwf_alloc_real(2 * static_cast<std::size_t>(n));
    if (!fft->in_ || !fft->out_)
        return nullptr; // the destructor frees what was allocated
    // Written now, so that the first transform does not map the block's pages.
    std::fill_n(fft->in_, 2 * static_cast<std::size_t>(n), 0.0f);
    std::fill_n(fft->out_, 2 * static_cast<std::size_t>(n), 0.0f);
    FftPlanner& planner = FftPlanner::instance();
    fft->estimated_ = planner.exclusive([&] {
        return fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(fft->in_),
                                 reinterpret_cast<fftwf_complex*>(fft->out_), FFTW_FORWARD, FFTW_ESTIMATE);
    });
    if (!fft->estimated_)
        return nullptr;
    planner.submit(fft->job_);
    return fft;
}

SplitFft::~SplitFft()
{
    FftPlanner& planner = FftPlanner::instance();
    planner.withdraw(job_);
    fftwf_plan measured = job_.measured.load(std::memory_order_acquire);
    if (estimated_ || measured) {
        planner.exclusive([&] {
            if (estimated_)
                fftwf_destroy_plan(estimated_);
            if (measured)
                fftwf_destroy_plan(measured);
        });
    }
    fftwf_free(in_);
    fftwf_free(out_);
}

fftwf_plan_s* SplitFft::plan() const
{
    fftwf_plan measured = job_.measured.load(std::memory_order_acquire);
    return measured ? measured : estimated_;
}

void SplitFft::forward(const float* re, const float* im, float* out_re, float* out_im)
{
    interleave(re, im, in_, n_);
    fftwf_execute_dft(plan(), reinterpret_cast<fftwf_complex*>(in_), reinterpret_cast<fftwf_complex*>(out_));
    deinterleave(out_, out_re, out_im, n_);
}

void SplitFft::inverse(const float* re, const float* im, float* out_re, float* out_im)
{
    // The forward transform with real and imaginary parts swapped on both sides is the
    // unscaled inverse.
    interleave(im, re, in_, n_);
    fftwf_execute_dft(plan(), reinterpret_cast<fftwf_complex*>(in_), reinterpret_cast<fftwf_complex*>(out_));
    deinterleave(out_, out_im, out_re, n_);
}

} // namespace sonavix::vec
