// FFT object: against a naive DFT, round trips, in-place and unaligned use, bad arguments; its
// planning in the background, watched through FFTW's planner hooks.
#include "bmath_test_util.h"
#include "hostile_host.h"

#include "BrelkMath.h"

#include <fftw3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <complex>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <numbers>
#include <numeric>
#include <thread>

// Exported by FFTW for its threads library, not declared in its header.
extern "C" void fftwf_set_planner_hooks(void (*before)(), void (*after)());

using namespace bmath_test;

namespace {

using Handle = std::unique_ptr<FFTContext, decltype(&BMath_FFTDestroy)>;

Handle make(int n)
{
    return Handle(BMath_FFTCreate(n), &BMath_FFTDestroy);
}

struct Split {
    std::vector<float> re, im;
};

// Unscaled DFT in long double; sign -1 forward, +1 inverse.
Split naive_dft(const Split& x, int sign)
{
    const std::size_t n = x.re.size();
    Split y{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> acc = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const long double angle = sign * 2 * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
            acc += std::complex<long double>(x.re[j], x.im[j]) * std::polar(1.0L, angle);
        }
        y.re[k] = static_cast<float>(acc.real());
        y.im[k] = static_cast<float>(acc.imag());
    }
    return y;
}

double norm2(const Split& x)
{
    double s = 0;
    for (std::size_t i = 0; i < x.re.size(); ++i)
        s += double(x.re[i]) * x.re[i] + double(x.im[i]) * x.im[i];
    return std::sqrt(s);
}

// Largest element error, judged against the input's size: float rounding over log2(n) stages
// stays far below 1e-5 of it, a wrong element or sign far above.
void expect_near(const Split& got, const Split& want, double input_norm)
{
    double worst = 0;
    for (std::size_t i = 0; i < got.re.size(); ++i)
        worst = std::max({worst, std::fabs(double(got.re[i]) - want.re[i]), std::fabs(double(got.im[i]) - want.im[i])});
    EXPECT_LE(worst, 1e-5 * input_norm + 1e-30);
}

Split random_split(int n, unsigned seed)
{
    return {floats(n, -1.0f, 1.0f, seed), floats(n, -1.0f, 1.0f, seed + 1)};
}

TEST(BMathFft, MatchesNaiveDftForPowersOfTwoAndOtherLengths)
{
    for (int n : {1, 2, 8, 64, 1024, 7, 12, 17, 243, 1000}) {
        SCOPED_TRACE("len " + std::to_string(n));
        Handle h = make(n);
        ASSERT_TRUE(h);
        const Split x = random_split(n, static_cast<unsigned>(n));
        Split y{std::vector<float>(n), std::vector<float>(n)};
        ASSERT_EQ(BMath_FFTFwd(h.get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()), BMATH_STS_NO_ERR);
        expect_near(y, naive_dft(x, -1), norm2(x));
        ASSERT_EQ(BMath_FFTInv(h.get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()), BMATH_STS_NO_ERR);
        expect_near(y, naive_dft(x, +1), norm2(x));
    }
}

TEST(BMathFft, ForwardThenInverseInPlaceGivesLenTimesInput)
{
    for (int n : {1, 8, 1000, 4096}) {
        SCOPED_TRACE("len " + std::to_string(n));
        Handle h = make(n);
        ASSERT_TRUE(h);
        const Split x = random_split(n, 77);
        Split io = x;
        ASSERT_EQ(BMath_FFTFwd(h.get(), io.re.data(), io.im.data(), io.re.data(), io.im.data()), 0);
        ASSERT_EQ(BMath_FFTInv(h.get(), io.re.data(), io.im.data(), io.re.data(), io.im.data()), 0);
        Split scaled = x;
        for (int i = 0; i < n; ++i) {
            scaled.re[i] *= static_cast<float>(n);
            scaled.im[i] *= static_cast<float>(n);
        }
        expect_near(io, scaled, n * norm2(x));
    }
    // Length 8 by hand: an impulse transforms to all ones and back to 8 at the start.
    Handle h = make(8);
    std::vector<float> re(8, 0.0f), im(8, 0.0f);
    re[0] = 1.0f;
    ASSERT_EQ(BMath_FFTFwd(h.get(), re.data(), im.data(), re.data(), im.data()), 0);
    EXPECT_EQ(re, std::vector<float>(8, 1.0f));
    ASSERT_EQ(BMath_FFTInv(h.get(), re.data(), im.data(), re.data(), im.data()), 0);
    EXPECT_EQ(re, (std::vector<float>{8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BMathFft, UnalignedAndCrossedArraysGiveTheSameResult)
{
    const int n = 256;
    Handle h = make(n);
    ASSERT_TRUE(h);
    const Split x = random_split(n, 5);
    const Split want = naive_dft(x, -1);

    // Arrays one float off FFTW's SIMD alignment.
    std::vector<float> buf(4 * (n + 1));
    float* re = buf.data() + 1;
    float* im = re + n + 1;
    float* ore = im + n + 1;
    float* oim = ore + n + 1;
    std::copy(x.re.begin(), x.re.end(), re);
    std::copy(x.im.begin(), x.im.end(), im);
    ASSERT_EQ(BMath_FFTFwd(h.get(), re, im, ore, oim), 0);
    expect_near({std::vector<float>(ore, ore + n), std::vector<float>(oim, oim + n)}, want, norm2(x));

    // Outputs written over the other input: the real part into the imaginary input and back.
    Split io = x;
    ASSERT_EQ(BMath_FFTFwd(h.get(), io.re.data(), io.im.data(), io.im.data(), io.re.data()), 0);
    expect_near({io.im, io.re}, want, norm2(x));
}

TEST(BMathFft, BadLengthsAndArgumentsAreRefused)
{
    for (int n : {0, -1, -1024, INT_MIN})
        EXPECT_EQ(BMath_FFTCreate(n), nullptr) << n;
    BMath_FFTDestroy(nullptr);

    Handle h = make(4);
    ASSERT_TRUE(h);
    float a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};
    for (auto* fn : {&BMath_FFTFwd, &BMath_FFTInv}) {
        EXPECT_EQ(fn(nullptr, a, b, c, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), nullptr, b, c, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), a, nullptr, c, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), a, b, nullptr, d), BMATH_STS_NULL_PTR_ERR);
        EXPECT_EQ(fn(h.get(), a, b, c, nullptr), BMATH_STS_NULL_PTR_ERR);
    }
}

TEST(BMathFft, ObjectsAreIndependentAndReusable)
{
    Handle a = make(16);
    Handle b = make(15);
    ASSERT_TRUE(a && b);
    for (unsigned round = 0; round < 3; ++round) {
        for (int n : {16, 15}) {
            const Split x = random_split(n, round * 10 + n);
            Split y{std::vector<float>(n), std::vector<float>(n)};
            ASSERT_EQ(BMath_FFTFwd((n == 16 ? a : b).get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()), 0);
            expect_near(y, naive_dft(x, -1), norm2(x));
        }
    }
}

// FFTW's planner seen through its hooks, put in place of the ones the library set (which lock
// FFTW's own mutex) and locking alike. They count the planner calls of the library's planning
// thread, note library calls that overlap, and can hold the planning thread at the planner's
// door. The tests' own planner calls (wisdom queries) are marked and not counted.
class PlannerHooks {
public:
    static PlannerHooks& get()
    {
        static PlannerHooks* hooks = [] {
            // The library set FFTW's own hooks when it was loaded; these replace them while
            // nothing plans (the first object's planning has ended with its destruction).
            BMath_FFTDestroy(BMath_FFTCreate(2));
            auto* h = new PlannerHooks;
            fftwf_set_planner_hooks(&before, &after);
            return h;
        }();
        return *hooks;
    }

    long entered() { return read(entered_); }
    long ended() { return read(ended_); }
    // The waits give up (false) after two minutes: the planning thread does not come.
    [[nodiscard]] bool wait_entered_past(long n) { return wait([&] { return entered_ > n; }); }
    [[nodiscard]] bool wait_ended_past(long n) { return wait([&] { return ended_ > n; }); }
    bool overlapped() const { return overlapped_; }

    // While closed, the planning thread waits before its next planner call.
    void close_door() { set_door(true); }
    void open_door() { set_door(false); }
    [[nodiscard]] bool wait_until_at_door() { return wait([&] { return at_door_; }); }

    // Whether FFTW remembers a measured plan for the problem the library measures: a forward
    // out-of-place transform of length n on arrays aligned for FFTW's vector code, as
    // fftwf_malloc and the library align them.
    bool measured_wisdom(int n)
    {
        fftwf_complex* a = fftwf_alloc_complex(static_cast<std::size_t>(n));
        fftwf_complex* b = fftwf_alloc_complex(static_cast<std::size_t>(n));
        test_call = true;
        fftwf_plan p = fftwf_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        if (p)
            fftwf_destroy_plan(p);
        test_call = false;
        fftwf_free(a);
        fftwf_free(b);
        return p != nullptr;
    }

private:
    static void before()
    {
        PlannerHooks& h = get();
        if (test_call) {
            h.planner_.lock();
            return;
        }
        if (std::this_thread::get_id() != h.main_) {
            std::unique_lock lock(h.state_);
            ++h.entered_;
            h.changed_.notify_all();
            while (h.door_closed_) {
                h.at_door_ = true;
                h.changed_.notify_all();
                h.changed_.wait(lock);
            }
            h.at_door_ = false;
        }
        if (h.library_inside_.fetch_add(1) != 0)
            h.overlapped_ = true;
        h.planner_.lock();
    }
    static void after()
    {
        PlannerHooks& h = get();
        if (test_call) {
            h.planner_.unlock();
            return;
        }
        h.library_inside_.fetch_sub(1);
        h.planner_.unlock();
        if (std::this_thread::get_id() != h.main_) {
            std::lock_guard lock(h.state_);
            ++h.ended_;
            h.changed_.notify_all();
        }
    }
    long read(const long& v)
    {
        std::lock_guard lock(state_);
        return v;
    }
    template <typename Pred>
    bool wait(Pred pred)
    {
        std::unique_lock lock(state_);
        return changed_.wait_for(lock, std::chrono::minutes(2), pred);
    }
    void set_door(bool closed)
    {
        std::lock_guard lock(state_);
        door_closed_ = closed;
        changed_.notify_all();
    }

    static thread_local bool test_call;
    const std::thread::id main_ = std::this_thread::get_id();
    std::mutex planner_;
    std::atomic<int> library_inside_{0};
    std::atomic<bool> overlapped_{false};
    std::mutex state_;
    std::condition_variable changed_;
    long entered_ = 0;
    long ended_ = 0;
    bool door_closed_ = false;
    bool at_door_ = false;
};

thread_local bool PlannerHooks::test_call = false;

class BMathFftPlanning : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every object of earlier tests is gone, so nothing plans now: what FFTW remembers from
        // them can go.
        fftwf_forget_wisdom();
    }
    void TearDown() override
    {
        hooks.open_door();
        EXPECT_FALSE(hooks.overlapped()) << "two planner calls of the library at once";
    }

    PlannerHooks& hooks = PlannerHooks::get();
};

Split transform(FFTContext* h, const Split& x)
{
    Split y{std::vector<float>(x.re.size()), std::vector<float>(x.re.size())};
    EXPECT_EQ(BMath_FFTFwd(h, x.re.data(), x.im.data(), y.re.data(), y.im.data()), BMATH_STS_NO_ERR);
    return y;
}

// A new object transforms at once with its estimated plan while its measurement waits for the
// planner, and with the measured plan afterwards: the same results both ways.
TEST_F(BMathFftPlanning, TransformsNeverWaitForPlanningAndAgreeWhicheverPlanRuns)
{
    const int n = 1024;
    const Split x = random_split(n, 11);
    const Split want = naive_dft(x, -1);

    hooks.close_door();
    Handle h = make(n);
    ASSERT_TRUE(h);
    ASSERT_TRUE(hooks.wait_until_at_door()); // the planning thread holds the library's planner lock here
    Split estimated;
    for (int round = 0; round < 3; ++round) {
        estimated = transform(h.get(), x);
        expect_near(estimated, want, norm2(x));
    }
    EXPECT_FALSE(hooks.measured_wisdom(n));

    const long ended = hooks.ended();
    hooks.open_door();
    ASSERT_TRUE(hooks.wait_ended_past(ended));
    EXPECT_TRUE(hooks.measured_wisdom(n)); // the measurement ran to its end
    // The planning thread hands the measured plan over before it takes the next measurement.
    hooks.close_door();
    Handle other = make(8);
    ASSERT_TRUE(hooks.wait_until_at_door());
    hooks.open_door();
    const Split measured = transform(h.get(), x);
    expect_near(measured, estimated, norm2(x));
    expect_near(measured, want, norm2(x));
    Split back{std::vector<float>(n), std::vector<float>(n)};
    ASSERT_EQ(BMath_FFTInv(h.get(), measured.re.data(), measured.im.data(), back.re.data(), back.im.data()), 0);
    for (int i = 0; i < n; ++i) {
        back.re[i] /= static_cast<float>(n);
        back.im[i] /= static_cast<float>(n);
    }
    expect_near(back, x, norm2(x));
}

// Destroying an object while its measurement runs stops the measurement and waits only for
// that (LeakSanitizer checks that nothing of either is left).
TEST_F(BMathFftPlanning, DestroyDuringMeasurementStopsIt)
{
    const int n = 1 << 18; // measuring takes seconds
    const long entered = hooks.entered();
    FFTContext* h = BMath_FFTCreate(n);
    ASSERT_NE(h, nullptr);
    const bool measuring = hooks.wait_entered_past(entered);
    BMath_FFTDestroy(h);
    ASSERT_TRUE(measuring);
    EXPECT_EQ(hooks.entered(), hooks.ended()); // the planning thread has left the planner
    EXPECT_FALSE(hooks.measured_wisdom(n));    // before the measurement's end
}

// Objects made and destroyed while another's measurement runs neither stop it nor wait for it
// (a host that did so every few milliseconds kept a large object from its measured plan): held
// at the planner's door, the measurement still runs to its end once let go, and the objects
// made meanwhile transform correctly.
TEST_F(BMathFftPlanning, CreationsAndDestructionsDuringAMeasurementLeaveItRunning)
{
    // Measured before, so that its plans are destroyed during the measurement.
    Handle early = make(512);
    ASSERT_TRUE(early);
    for (long seen = hooks.ended(); !hooks.measured_wisdom(512); seen = hooks.ended())
        ASSERT_TRUE(hooks.wait_ended_past(seen));

    const int n = 1 << 16;
    hooks.close_door();
    Handle big = make(n);
    ASSERT_TRUE(big);
    ASSERT_TRUE(hooks.wait_until_at_door());
    // On a thread of its own, so that a creation that waits for the measurement fails the test
    // instead of hanging it.
    auto churn = std::async(std::launch::async, [&early] {
        bool ok = true;
        for (int i = 0; i < 30; ++i) {
            const int len = (i % 3 == 0) ? 256 : (i % 3 == 1) ? 1000 : 7;
            Handle h = make(len);
            const Split x = random_split(len, static_cast<unsigned>(i));
            Split y{std::vector<float>(len), std::vector<float>(len)};
            ok = ok && h && BMath_FFTFwd(h.get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()) == 0;
            if (ok && i < 3) {
                const Split want = naive_dft(x, -1);
                for (int k = 0; k < len; ++k)
                    ok = ok && std::fabs(y.re[k] - want.re[k]) <= 1e-5 * norm2(x) &&
                         std::fabs(y.im[k] - want.im[k]) <= 1e-5 * norm2(x);
            }
        }
        early.reset();
        return ok;
    });
    const bool finished = churn.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    const long ended = hooks.ended();
    hooks.open_door();
    ASSERT_TRUE(finished) << "a creation or destruction waited for the measurement";
    EXPECT_TRUE(churn.get());
    // The first planner call to end now is the held one; a stopped measurement leaves no wisdom.
    ASSERT_TRUE(hooks.wait_ended_past(ended));
    EXPECT_TRUE(hooks.measured_wisdom(n));
}

// Objects made, used and destroyed on several threads at once: every planner call of the
// library, in the background or not, is made alone (TearDown checks).
TEST_F(BMathFftPlanning, ObjectsOnSeveralThreadsEnterThePlannerOneAtATime)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 12; ++i) {
                const int n = 64 << ((t + i) % 6);
                Handle h = make(n);
                const Split x = random_split(n, static_cast<unsigned>(t * 100 + i));
                Split y{std::vector<float>(n), std::vector<float>(n)};
                if (!h || BMath_FFTFwd(h.get(), x.re.data(), x.im.data(), y.re.data(), y.im.data()) != 0 ||
                    std::fabs(y.re[0] - std::accumulate(x.re.begin(), x.re.end(), 0.0)) > 1e-3)
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
}

// A host that forks while a measurement runs: the child uses and destroys the object it
// inherited and makes new ones; the parent's object goes on as before.
TEST_F(BMathFftPlanning, AForkedChildGoesOnWithItsObjects)
{
    const int n = 1 << 16;
    const Split x = random_split(n, 21);
    const long entered = hooks.entered();
    Handle big = make(n);
    ASSERT_TRUE(big);
    ASSERT_TRUE(hooks.wait_entered_past(entered));
    const Split want = transform(big.get(), x);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(120); // a child that hangs ends, and the parent sees it
        bool ok = true;
        FFTContext* inherited = big.release();
        Split y{std::vector<float>(n), std::vector<float>(n)};
        ok = ok && BMath_FFTFwd(inherited, x.re.data(), x.im.data(), y.re.data(), y.im.data()) == 0 && y.re == want.re;
        BMath_FFTDestroy(inherited);
        FFTContext* fresh = BMath_FFTCreate(1000);
        ok = ok && fresh && BMath_FFTFwd(fresh, x.re.data(), x.im.data(), y.re.data(), y.im.data()) == 0;
        BMath_FFTDestroy(fresh);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    expect_near(transform(big.get(), x), want, norm2(x));
}

} // namespace

// ---- a host that plans with FFTW itself, the library linked ----

namespace {

bmath_host::Api linked_api()
{
    bmath_host::Api api;
    api.create = [](int n) -> void* { return BMath_FFTCreate(n); };
    api.fwd = [](void* h, const float* re, const float* im, float* ore, float* oim) {
        return BMath_FFTFwd(static_cast<FFTContext*>(h), re, im, ore, oim);
    };
    api.destroy = [](void* h) { BMath_FFTDestroy(static_cast<FFTContext*>(h)); };
    return api;
}

// The child run of a case, before the tests' own set-up touches FFTW's hooks.
const bool hostile_child = (bmath_host::run_case_if_asked(true, &linked_api, [] {}), false);

TEST(BMathHostileHost, HostPlanningInEitherPrecisionAroundTheLinkedLibraryStaysWhole)
{
    (void)hostile_child;
    bmath_host::run_all_cases();
}

} // namespace
