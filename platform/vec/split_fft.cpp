#include "platform/vec/split_fft.h"

#include <fftw3.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace sonavix::vec {

namespace {

// FFTW's planner is not thread-safe; execution of an existing plan is.
std::mutex& planner_mutex()
{
    static std::mutex m;
    return m;
}

} // namespace

bool is_power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

std::unique_ptr<SplitFft> SplitFft::create(int n)
{
    if (n <= 0 || static_cast<std::size_t>(n) > SIZE_MAX / (4 * sizeof(float)))
        return nullptr;
    std::unique_ptr<SplitFft> fft(new SplitFft);
    fft->n_ = n;
    fft->block_ = fftwf_alloc_real(4 * static_cast<std::size_t>(n));
    if (!fft->block_)
        return nullptr;
    float* in_re = fft->block_;
    const fftwf_iodim dim{n, 1, 1};
    const unsigned rigor = is_power_of_two(n) ? FFTW_MEASURE : FFTW_ESTIMATE;
    {
        std::lock_guard lock(planner_mutex());
        fft->plan_ = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, in_re, in_re + n, in_re + 2 * n, in_re + 3 * n, rigor);
    }
    if (!fft->plan_)
        return nullptr; // the destructor frees the block
    return fft;
}

SplitFft::~SplitFft()
{
    if (plan_) {
        std::lock_guard lock(planner_mutex());
        fftwf_destroy_plan(plan_);
    }
    fftwf_free(block_);
}

void SplitFft::forward(const float* re, const float* im, float* out_re, float* out_im)
{
    const std::size_t bytes = static_cast<std::size_t>(n_) * sizeof(float);
    std::memcpy(block_, re, bytes);
    std::memcpy(block_ + n_, im, bytes);
    fftwf_execute(plan_);
    std::memcpy(out_re, block_ + 2 * n_, bytes);
    std::memcpy(out_im, block_ + 3 * n_, bytes);
}

void SplitFft::inverse(const float* re, const float* im, float* out_re, float* out_im)
{
    // The forward transform with real and imaginary parts swapped on both sides is the
    // unscaled inverse.
    const std::size_t bytes = static_cast<std::size_t>(n_) * sizeof(float);
    std::memcpy(block_, im, bytes);
    std::memcpy(block_ + n_, re, bytes);
    fftwf_execute(plan_);
    std::memcpy(out_im, block_ + 2 * n_, bytes);
    std::memcpy(out_re, block_ + 3 * n_, bytes);
}

} // namespace sonavix::vec
