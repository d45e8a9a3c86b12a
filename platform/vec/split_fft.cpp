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
    float* in = fft->in_.data();
    float* out = fft->out_.data();
    if (!in || !out)
        return nullptr;
    // Written now, so that the first transform does not map the blocks' pages.
    std::fill_n(in, 2 * static_cast<std::size_t>(n), 0.0f);
    std::fill_n(out, 2 * static_cast<std::size_t>(n), 0.0f);
    FftPlanner& planner = FftPlanner::instance();
    fft->estimated_ = planner.exclusive([&] {
        return fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(in), reinterpret_cast<fftwf_complex*>(out),
                                 FFTW_FORWARD, FFTW_ESTIMATE);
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
}

void SplitFft::execute()
{
    fftwf_plan measured = job_.measured.load(std::memory_order_acquire);
    fftwf_execute_dft(measured ? measured : estimated_, reinterpret_cast<fftwf_complex*>(in_.data()),
                      reinterpret_cast<fftwf_complex*>(out_.data()));
}

void SplitFft::forward(const float* re, const float* im, float* out_re, float* out_im)
{
    interleave(re, im, in_.data(), n_);
    execute();
    deinterleave(out_.data(), out_re, out_im, n_);
}

void SplitFft::inverse(const float* re, const float* im, float* out_re, float* out_im)
{
    // The forward transform with real and imaginary parts swapped on both sides is the
    // unscaled inverse.
    interleave(im, re, in_.data(), n_);
    execute();
    deinterleave(out_.data(), out_im, out_re, n_);
}

} // namespace sonavix::vec
