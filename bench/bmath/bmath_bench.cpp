// libBrelkMath against its references in the same run:
//   bmath_fft    = time(BMath_FFTFwd) / time(bare FFTW split plan, measured), N = 16384, the
//                  object in steady use: once its background planning has ended (goal <= 1.05)
//   bmath_stream = time(STREAM-style add loop) / time(BMath_Add), 3 x 16 M floats (goal >= 0.9)
//   bmath_fft_create = time(BMath_FFTCreate + BMath_FFTDestroy) / time(one BMath_FFTFwd in
//                      steady use), N = 2^20 (goal <= 20)
//   bmath_fft_create_65536 = the same at N = 2^16 (goal <= 20)
//   bmath_fft_first  = time(the first BMath_FFTFwd of a new object) / time(one in steady use),
//                      N = 2^22 (goal <= 3)
//   bmath_fft_ready  = time(from BMath_FFTCreate until a transform with the measured plan has
//                      run) / time(one BMath_FFTFwd in steady use), N = 16384 (no goal)
//   bmath_fft_ready_churn = the same while another thread creates, transforms with and destroys
//                      a 256-point object every 10 ms (goal <= 3 x bmath_fft_ready)
//
// Every round forgets FFTW's wisdom first, so that both sides of bmath_fft measure their plans
// anew in each round; the plans in steady use at 2^16 and more are measured in the first round
// only (that takes seconds).
//
// The library measures its plans on a thread of its own. The benchmark sees that thread's
// planning through FFTW's planner hooks, which it installs in place of the ones the library set
// (they lock alike).
#include "bench/common/bench_ratio.h"

#include "BrelkMath.h"

#include <fftw3.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Exported by FFTW for its threads library, not declared in its header.
extern "C" void fftwf_set_planner_hooks(void (*before)(), void (*after)());

namespace {

// Counts the planner calls that end on threads other than the benchmark's own: the library's
// background planning.
class PlannerWatch {
public:
    static PlannerWatch& get()
    {
        static PlannerWatch* w = [] {
            // The library makes FFTW's planner thread-safe with its first object.
            BMath_FFTDestroy(BMath_FFTCreate(2));
            auto* watch = new PlannerWatch;
            fftwf_set_planner_hooks(&before, &after);
            return watch;
        }();
        return *w;
    }
    // The number of background planner calls ended so far.
    long ended()
    {
        std::lock_guard lock(state_);
        return ended_;
    }
    // Waits until more than `since` background planner calls have ended.
    void wait_past(long since)
    {
        std::unique_lock lock(state_);
        changed_.wait(lock, [&] { return ended_ > since; });
    }

private:
    static void before() { get().planner_.lock(); }
    static void after()
    {
        PlannerWatch& w = get();
        if (std::this_thread::get_id() != w.main_) {
            std::lock_guard lock(w.state_);
            ++w.ended_;
            w.changed_.notify_all();
        }
        w.planner_.unlock();
    }

    std::thread::id main_ = std::this_thread::get_id();
    std::mutex planner_;
    std::mutex state_;
    std::condition_variable changed_;
    long ended_ = 0;
};

// Whether FFTW remembers a measured plan for the problem the library measures: a forward
// out-of-place transform of length n on arrays aligned for FFTW's vector code.
bool measured_wisdom(int n)
{
    fftwf_complex* a = fftwf_alloc_complex(static_cast<std::size_t>(n));
    fftwf_complex* b = fftwf_alloc_complex(static_cast<std::size_t>(n));
    fftwf_plan p = fftwf_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (p)
        fftwf_destroy_plan(p);
    fftwf_free(a);
    fftwf_free(b);
    return p != nullptr;
}

// A transform's input and what FFTW's own plan from its wisdom makes of it: the library's
// measured plan of the same problem, which gives the same result bit for bit.
class Probe {
public:
    explicit Probe(int n) : re_(std::size_t(n)), im_(std::size_t(n)), ore_(std::size_t(n)), oim_(std::size_t(n))
    {
        for (int i = 0; i < n; ++i) {
            re_[std::size_t(i)] = static_cast<float>(i % 19) - 9.0f;
            im_[std::size_t(i)] = static_cast<float>(i % 11) * 0.25f;
        }
        fftwf_complex* a = fftwf_alloc_complex(static_cast<std::size_t>(n));
        fftwf_complex* b = fftwf_alloc_complex(static_cast<std::size_t>(n));
        fftwf_plan p = fftwf_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        if (p) {
            for (int i = 0; i < n; ++i) {
                a[i][0] = re_[std::size_t(i)];
                a[i][1] = im_[std::size_t(i)];
            }
            fftwf_execute(p);
            for (int i = 0; i < n; ++i)
                want_.push_back(b[i][0]), want_.push_back(b[i][1]);
            fftwf_destroy_plan(p);
        }
        fftwf_free(a);
        fftwf_free(b);
    }
    // Whether h transforms with the measured plan (or one that computes alike).
    bool taken(FFTContext* h)
    {
        BMath_FFTFwd(h, re_.data(), im_.data(), ore_.data(), oim_.data());
        for (std::size_t i = 0; i < re_.size(); ++i) {
            if (want_.size() != 2 * re_.size() || ore_[i] != want_[2 * i] || oim_[i] != want_[2 * i + 1])
                return false;
        }
        return true;
    }

private:
    std::vector<float> re_, im_, ore_, oim_, want_;
};

// A new object that transforms with its measured plan: its background measurement has ended
// (FFTW remembers the plan) and the object has taken the plan over, which its results show.
// Other planner calls of other threads (another object's) only make it look again.
FFTContext* create_measured(int len)
{
    PlannerWatch& watch = PlannerWatch::get();
    long seen = watch.ended();
    FFTContext* h = BMath_FFTCreate(len);
    do {
        watch.wait_past(seen);
        seen = watch.ended();
    } while (!measured_wisdom(len));
    // The planning thread, at the lowest priority, hands the plan over right after; on a busy
    // machine that can take a while.
    Probe probe(len);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!probe.taken(h)) {
        if (std::chrono::steady_clock::now() > give_up) {
            std::fprintf(stderr, "the %d-point object did not take its measured plan\n", len);
            break;
        }
        std::this_thread::yield();
    }
    return h;
}

constexpr int kFftLen = 16384;

struct FftArrays {
    float* re = fftwf_alloc_real(kFftLen);
    float* im = fftwf_alloc_real(kFftLen);
    float* ore = fftwf_alloc_real(kFftLen);
    float* oim = fftwf_alloc_real(kFftLen);
    FftArrays()
    {
        for (int i = 0; i < kFftLen; ++i) {
            re[i] = static_cast<float>(i % 17) - 8.0f;
            im[i] = static_cast<float>(i % 13) * 0.5f;
        }
    }
    ~FftArrays()
    {
        fftwf_free(re);
        fftwf_free(im);
        fftwf_free(ore);
        fftwf_free(oim);
    }
};

void BM_BMathFFTFwd(benchmark::State& state)
{
    FftArrays a;
    FFTContext* h = create_measured(kFftLen);
    for (auto _ : state) {
        BMath_FFTFwd(h, a.re, a.im, a.ore, a.oim);
        benchmark::ClobberMemory();
    }
    BMath_FFTDestroy(h);
}
BENCHMARK(BM_BMathFFTFwd);

void BM_FftwSplitPlan(benchmark::State& state)
{
    FftArrays a;
    const fftwf_iodim dim{kFftLen, 1, 1};
    fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, a.re, a.im, a.ore, a.oim, FFTW_MEASURE);
    FftArrays input; // measuring overwrote the planning arrays
    for (auto _ : state) {
        fftwf_execute_split_dft(plan, input.re, input.im, a.ore, a.oim);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
}
BENCHMARK(BM_FftwSplitPlan);

// Creates, uses and destroys a 256-point object every 10 ms on a thread of its own, as another
// thread of a host might, from construction to destruction.
class Churn {
public:
    Churn() : thread_([this] { run(); }) {}
    ~Churn()
    {
        {
            std::lock_guard lock(state_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // While it is held, no object of the churn exists.
    std::mutex& objects() { return objects_; }

private:
    void run()
    {
        std::vector<float> re(256, 1.0f), im(256, 0.0f), ore(256), oim(256);
        std::unique_lock lock(state_);
        while (!quit_) {
            lock.unlock();
            {
                std::lock_guard hold(objects_);
                FFTContext* h = BMath_FFTCreate(256);
                BMath_FFTFwd(h, re.data(), im.data(), ore.data(), oim.data());
                BMath_FFTDestroy(h);
            }
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return quit_; });
        }
    }

    std::mutex objects_;
    std::mutex state_;
    std::condition_variable changed_;
    bool quit_ = false;
    std::thread thread_; // last: starts once the rest is made
};

void ready(benchmark::State& state, Churn* churn)
{
    for (auto _ : state) {
        // Each object's planning as a program's first: without what earlier plannings remembered
        // (forgotten while no object exists).
        state.PauseTiming();
        if (churn) {
            std::lock_guard hold(churn->objects());
            fftwf_forget_wisdom();
        } else {
            fftwf_forget_wisdom();
        }
        state.ResumeTiming();
        FFTContext* h = create_measured(kFftLen); // its last transform ran the measured plan
        benchmark::DoNotOptimize(h);
        state.PauseTiming();
        BMath_FFTDestroy(h);
        state.ResumeTiming();
    }
}

void BM_BMathFFTReady(benchmark::State& state)
{
    ready(state, nullptr);
}
// In nanoseconds, as the steady transform it is compared with.
BENCHMARK(BM_BMathFFTReady)->Iterations(3);

void BM_BMathFFTReadyChurn(benchmark::State& state)
{
    Churn churn;
    ready(state, &churn);
}
BENCHMARK(BM_BMathFFTReadyChurn)->Iterations(3);

// Caller's arrays of one length, written once so that their pages are mapped before timing.
struct SizedArrays {
    std::vector<float> re, im, ore, oim;
    explicit SizedArrays(int n) : re(std::size_t(n)), im(std::size_t(n)), ore(std::size_t(n)), oim(std::size_t(n))
    {
        for (int i = 0; i < n; ++i) {
            re[std::size_t(i)] = static_cast<float>(i % 17) - 8.0f;
            im[std::size_t(i)] = static_cast<float>(i % 13) * 0.5f;
        }
    }
};

void create_destroy(benchmark::State& state, int len)
{
    for (auto _ : state) {
        // Each creation as a program's first: without what earlier plannings remembered.
        state.PauseTiming();
        fftwf_forget_wisdom();
        state.ResumeTiming();
        FFTContext* h = BMath_FFTCreate(len);
        benchmark::DoNotOptimize(h);
        BMath_FFTDestroy(h);
    }
}

// A transform in steady use. Its plan is measured in the first round only (that takes seconds
// at these lengths); later rounds give FFTW what it remembered of that measurement, so that the
// object's measurement finds its plan at once. No other object exists at either point.
void later_forward(benchmark::State& state, int len)
{
    static std::map<int, std::string> wisdom;
    auto known = wisdom.find(len);
    if (known == wisdom.end())
        fftwf_forget_wisdom();
    else
        fftwf_import_wisdom_from_string(known->second.c_str());
    FFTContext* h = create_measured(len);
    if (known == wisdom.end()) {
        char* w = fftwf_export_wisdom_to_string();
        wisdom[len] = w;
        std::free(w);
    }
    SizedArrays a(len);
    BMath_FFTFwd(h, a.re.data(), a.im.data(), a.ore.data(), a.oim.data());
    for (auto _ : state) {
        BMath_FFTFwd(h, a.re.data(), a.im.data(), a.ore.data(), a.oim.data());
        benchmark::ClobberMemory();
    }
    BMath_FFTDestroy(h);
}

constexpr int kLargeLen = 1 << 20;
constexpr int kMidLen = 1 << 16;
constexpr int kHugeLen = 1 << 22;

void BM_BMathFFTCreateLarge(benchmark::State& state)
{
    create_destroy(state, kLargeLen);
}
BENCHMARK(BM_BMathFFTCreateLarge)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BMathFFTFwdLarge(benchmark::State& state)
{
    later_forward(state, kLargeLen);
}
BENCHMARK(BM_BMathFFTFwdLarge)->Unit(benchmark::kMillisecond);

void BM_BMathFFTCreateMid(benchmark::State& state)
{
    create_destroy(state, kMidLen);
}
BENCHMARK(BM_BMathFFTCreateMid)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BMathFFTFwdMid(benchmark::State& state)
{
    later_forward(state, kMidLen);
}
BENCHMARK(BM_BMathFFTFwdMid)->Unit(benchmark::kMillisecond);

void BM_BMathFFTFirstHuge(benchmark::State& state)
{
    SizedArrays a(kHugeLen);
    for (auto _ : state) {
        state.PauseTiming();
        fftwf_forget_wisdom();
        FFTContext* h = BMath_FFTCreate(kHugeLen);
        state.ResumeTiming();
        BMath_FFTFwd(h, a.re.data(), a.im.data(), a.ore.data(), a.oim.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        BMath_FFTDestroy(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BMathFFTFirstHuge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BMathFFTFwdHuge(benchmark::State& state)
{
    later_forward(state, kHugeLen);
}
BENCHMARK(BM_BMathFFTFwdHuge)->Unit(benchmark::kMillisecond);

constexpr std::size_t kStreamLen = 16u << 20;
alignas(64) float g_a[kStreamLen];
alignas(64) float g_b[kStreamLen];
alignas(64) float g_c[kStreamLen];

void touch_stream_arrays()
{
    static bool done = false;
    if (done)
        return;
    for (std::size_t i = 0; i < kStreamLen; ++i) {
        g_a[i] = 1.0f;
        g_b[i] = 2.0f;
        g_c[i] = 0.0f;
    }
    done = true;
}

void BM_StreamAdd(benchmark::State& state)
{
    touch_stream_arrays();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kStreamLen; ++i)
            g_c[i] = g_a[i] + g_b[i];
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StreamAdd)->Unit(benchmark::kMillisecond);

void BM_BMathAdd(benchmark::State& state)
{
    touch_stream_arrays();
    for (auto _ : state) {
        BMath_Add(g_a, g_b, static_cast<int>(kStreamLen), g_c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BMathAdd)->Unit(benchmark::kMillisecond);

// No object plans between two rounds.
void forget_wisdom()
{
    fftwf_forget_wisdom();
}

} // namespace

int main(int argc, char** argv)
{
    return sonavix_bench::main_with_goals(argc, argv,
                                          {{"bmath_fft", "BM_BMathFFTFwd", "BM_FftwSplitPlan"},
                                           {"bmath_fft_ready", "BM_BMathFFTReady", "BM_BMathFFTFwd"},
                                           {"bmath_fft_ready_churn", "BM_BMathFFTReadyChurn", "BM_BMathFFTFwd"},
                                           {"bmath_stream", "BM_StreamAdd", "BM_BMathAdd"},
                                           {"bmath_fft_create", "BM_BMathFFTCreateLarge", "BM_BMathFFTFwdLarge"},
                                           {"bmath_fft_create_65536", "BM_BMathFFTCreateMid", "BM_BMathFFTFwdMid"},
                                           {"bmath_fft_first", "BM_BMathFFTFirstHuge", "BM_BMathFFTFwdHuge"}},
                                          &forget_wisdom);
}
