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

void interleave(const float* re, const float* im, double* __restrict block, int n)
{
    for (int i = 0; i < n; ++i) {
        block[2 * i] = re[i];
        block[2 * i + 1] = im[i];
    }
}

void deinterleave(const double* __restrict block, float* re, float* im, int n)
{
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<float>(block[2 * i]);
        im[i] = static_cast<float>(block[2 * i + 1]);
    }
}

} // namespace

bool is_power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

std::unique_ptr<SplitFft> SplitFft::create(int n)
{
    if (n <= 0 || static_cast<std::size_t>(n) > SIZE_MAX / (2 * sizeof(double)))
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
    const bool single = planner.exclusive_unless_measuring([&] {
        fft->estimated_ = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(in),
                                            reinterpret_cast<fftwf_complex*>(out), FFTW_FORWARD, FFTW_ESTIMATE);
    });
    if (!single) {
        // A measurement holds the single-precision planner; stopping it would lose all of it.
        fft->double_block_ = std::make_unique<FftBlock>(n, 2 * sizeof(double));
        double* block = fft->double_block_->doubles();
        if (!block)
            return nullptr;
        std::fill_n(block, 2 * static_cast<std::size_t>(n), 0.0);
        fft->estimated_double_ = planner.in_double_planner([&] {
            return fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(block), reinterpret_cast<fftw_complex*>(block),
                                    FFTW_FORWARD, FFTW_ESTIMATE);
        });
        if (!fft->estimated_double_)
            return nullptr;
    } else if (!fft->estimated_) {
        return nullptr;
    }
    planner.submit(fft->job_);
    return fft;
}

SplitFft::~SplitFft()
{
    FftPlanner& planner = FftPlanner::instance();
    planner.withdraw(job_);
    planner.retire({estimated_, job_.measured.load(std::memory_order_acquire)});
    if (estimated_double_)
        planner.in_double_planner([this] { fftw_destroy_plan(estimated_double_); });
}

SplitFft::Plan SplitFft::plan() const
{
    if (job_.measured.load(std::memory_order_acquire))
        return Plan::measured;
    return estimated_ ? Plan::estimated : Plan::estimated_double;
}

void SplitFft::run(const float* re, const float* im, float* out_re, float* out_im)
{
    fftwf_plan single = job_.measured.load(std::memory_order_acquire);
    if (!single)
        single = estimated_;
    if (single) {
        interleave(re, im, in_.data(), n_);
        fftwf_execute_dft(single, reinterpret_cast<fftwf_complex*>(in_.data()),
                          reinterpret_cast<fftwf_complex*>(out_.data()));
        deinterleave(out_.data(), out_re, out_im, n_);
    } else {
        double* block = double_block_->doubles();
        interleave(re, im, block, n_);
        fftw_execute(estimated_double_);
        deinterleave(block, out_re, out_im, n_);
    }
}

void SplitFft::forward(const float* re, const float* im, float* out_re, float* out_im)
{
    run(re, im, out_re, out_im);
}

void SplitFft::inverse(const float* re, const float* im, float* out_re, float* out_im)
{
    // The forward transform with real and imaginary parts swapped on both sides is the
    // unscaled inverse.
    run(im, re, out_im, out_re);
}

} // namespace sonavix::vec
