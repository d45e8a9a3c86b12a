// o_fft against a bare FFTW plan of the same size, layout (out of place) and planner flags,
// N = 16384: the ratio is what the float/double copies and the plan lookup cost.
#include "bench/common/bench_ratio.h"
#include "foundation/math/bk_mathe.h"

#include <fftw3.h>

#include <memory>
#include <random>

namespace {

constexpr int n = 16384;

void fill(cdat& c)
{
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        c[static_cast<std::size_t>(i)] = {d(gen), d(gen)};
}

void BM_OfftExecute(benchmark::State& state)
{
    o_fft f;
    auto in = std::make_unique<cdat>();
    auto out = std::make_unique<cdat>();
    fill(*in);
    f.execute(1, n, in.get(), out.get()); // plans outside the timing
    for (auto _ : state) {
        f.execute(1, n, in.get(), out.get());
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
    }
}

void BM_BareFftwPlan(benchmark::State& state)
{
    auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    auto* res = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    fftw_plan p = fftw_plan_dft_1d(n, buf, res, FFTW_FORWARD, FFTW_MEASURE);
    cdat src;
    fill(src);
    for (int i = 0; i < n; ++i) {
        buf[i][0] = src[static_cast<std::size_t>(i)].re;
        buf[i][1] = src[static_cast<std::size_t>(i)].im;
    }
    for (auto _ : state) {
        fftw_execute(p);
        benchmark::DoNotOptimize(res);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(p);
    fftw_free(res);
    fftw_free(buf);
}

} // namespace

BENCHMARK(BM_OfftExecute)->MinWarmUpTime(0.2);
BENCHMARK(BM_BareFftwPlan)->MinWarmUpTime(0.2);

SONAVIX_BENCH_MAIN({"fft_program", "BM_OfftExecute", "BM_BareFftwPlan"})
