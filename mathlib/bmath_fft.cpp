// FFT object exports.
#include "mathlib/include/BrelkMath.h"
#include "platform/vec/split_fft.h"

#include <memory>
#include <new>

// Puts a split real/imaginary FFT behind a handle. Creation builds the plan for one length, both
// directions run through one shared helper that checks pointers and reports a status, and
// destruction frees handle and plan together. The length is fixed at creation, so the transform
// calls take none and all four arrays must suit it.
struct FFTContext {
    int len = 0;
    bool isPow2 = false;
    std::unique_ptr<sonavix::vec::SplitFft> fft; // the plan and its data block
};

namespace {

int transform(FFTContext* handle, const float* re, const float* im, float* out_re, float* out_im,
              bool inverse)
{
    if (!handle || !re || !im || !out_re || !out_im)
        return BMATH_STS_NULL_PTR_ERR;
    if (inverse)
        handle->fft->inverse(re, im, out_re, out_im);
    else
        handle->fft->forward(re, im, out_re, out_im);
    return BMATH_STS_NO_ERR;
}

} // namespace

FFTContext* BMath_FFTCreate(int len)
{
    if (len <= 0)
        return nullptr;
    try {
        auto ctx = std::make_unique<FFTContext>();
        ctx->len = len;
        ctx->isPow2 = sonavix::vec::is_power_of_two(len);
        ctx->fft = sonavix::vec::SplitFft::create(len);
        // Without a plan the half-built context is freed here and the caller gets null, so
        // transform can use fft unchecked.
        if (!ctx->fft)
            return nullptr;
        return ctx.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int BMath_FFTFwd(FFTContext* handle, const float* srcRe, const float* srcIm, float* dstRe, float* dstIm)
{
    return transform(handle, srcRe, srcIm, dstRe, dstIm, false);
}

int BMath_FFTInv(FFTContext* handle, const float* srcRe, const float* srcIm, float* dstRe, float* dstIm)
{
    return transform(handle, srcRe, srcIm, dstRe, dstIm, true);
}

void BMath_FFTDestroy(FFTContext* handle)
{
    delete handle;
}
