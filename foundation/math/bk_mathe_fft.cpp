#include "foundation/math/bk_mathe.h"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <mutex>

namespace {

constexpr int size_slots = 15; // 2^0 .. 2^14

// One plan per size and direction, made on first use under one lock and then kept for the life
// of the process (execution of a finished plan needs no lock). Plans run out of place, from one
// work buffer into another.
std::array<std::atomic<fftw_plan>, size_slots * 2> plans{};
std::mutex plan_mutex;

struct FftwFree {
    void operator()(fftw_complex* p) const { fftw_free(p); }
};
using WorkBuffer = std::unique_ptr<fftw_complex[], FftwFree>;

WorkBuffer make_buffer()
{
    return WorkBuffer(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * fft_max_points)));
}

fftw_plan plan_for(int anz, bool forward)
{
    const int log2n = std::countr_zero(static_cast<unsigned>(anz));
    auto& slot = plans[static_cast<std::size_t>(log2n * 2 + (forward ? 0 : 1))];
    fftw_plan p = slot.load(std::memory_order_acquire);
    if (p)
        return p;
    std::lock_guard lock(plan_mutex);
    p = slot.load(std::memory_order_relaxed);
    if (!p) {
        // Planning overwrites its arrays, so it measures on scratch buffers of the same
        // alignment as the work buffers it will run on.
        WorkBuffer a = make_buffer();
        WorkBuffer b = make_buffer();
        if (!a || !b)
            return nullptr;
        p = fftw_plan_dft_1d(anz, a.get(), b.get(), forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_MEASURE);
        slot.store(p, std::memory_order_release);
    }
    return p;
}

// The two copies cost about a tenth of a 16384-point transform; wider vectors halve that.
#if defined(__GNUC__) && defined(__x86_64__)
#define SONAVIX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONAVIX_VECTOR_CLONES
#endif

SONAVIX_VECTOR_CLONES
void to_double(const complex_single* in, fftw_complex* w, int n)
{
    for (int i = 0; i < n; ++i) {
        w[i][0] = in[i].re;
        w[i][1] = in[i].im;
    }
}

SONAVIX_VECTOR_CLONES
void to_single(const fftw_complex* w, complex_single* out, int n)
{
    for (int i = 0; i < n; ++i) {
        out[i].re = static_cast<float>(w[i][0]);
        out[i].im = static_cast<float>(w[i][1]);
    }
}

} // namespace

bool o_fft::execute(int isign, int anz, const cdat* pcin, cdat* pcout) const
{
    if (anz < 1 || anz > fft_max_points || (anz & (anz - 1)) != 0)
        return false;
    if ((isign != 1 && isign != -1) || !pcin || !pcout)
        return false;

    const fftw_plan plan = plan_for(anz, isign == 1);
    if (!plan)
        return false;

    // Double-precision work copies, one pair per thread, made once.
    thread_local WorkBuffer work_in = make_buffer();
    thread_local WorkBuffer work_out = make_buffer();
    if (!work_in || !work_out)
        return false;
    to_double(pcin->data(), work_in.get(), anz);
    fftw_execute_dft(plan, work_in.get(), work_out.get());
    to_single(work_out.get(), pcout->data(), anz);
    return true;
}
