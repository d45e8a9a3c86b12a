// The FFT object's planning: objects made and destroyed while the planner thread measures for
// another neither stop nor wait for that measurement, transform correctly meanwhile, and get
// their own measured plans in the order they were made. The planner thread is held inside a
// measurement through the planner's test seam.
#include "platform/vec/split_fft.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using sonavix::vec::FftPlanner;
using sonavix::vec::SplitFft;
using Plan = SplitFft::Plan;

struct Split {
    std::vector<float> re, im;
};

Split random_split(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Split x{std::vector<float>(std::size_t(n)), std::vector<float>(std::size_t(n))};
    for (int i = 0; i < n; ++i) {
        x.re[std::size_t(i)] = d(gen);
        x.im[std::size_t(i)] = d(gen);
    }
    return x;
}

// Whether fft's forward (sign -1) or inverse (+1) transform of x matches an unscaled DFT in long
// double: float rounding over log2(n) stages stays far below 1e-5 of the input's norm.
bool transforms_right(SplitFft& fft, const Split& x, int sign)
{
    const std::size_t n = x.re.size();
    Split y{std::vector<float>(n), std::vector<float>(n)};
    if (sign < 0)
        fft.forward(x.re.data(), x.im.data(), y.re.data(), y.im.data());
    else
        fft.inverse(x.re.data(), x.im.data(), y.re.data(), y.im.data());
    double norm = 0, worst = 0;
    for (std::size_t j = 0; j < n; ++j)
        norm += double(x.re[j]) * x.re[j] + double(x.im[j]) * x.im[j];
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> acc = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const long double angle = sign * 2 * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
            acc += std::complex<long double>(x.re[j], x.im[j]) * std::polar(1.0L, angle);
        }
        worst = std::max({worst, double(std::fabs(acc.real() - y.re[k])), double(std::fabs(acc.imag() - y.im[k]))});
    }
    return worst <= 1e-5 * std::sqrt(norm);
}

// Holds the planner thread inside the measurement of one length until opened, and notes every
// length measured, in order.
class Gate {
public:
    void hold(int n)
    {
        std::lock_guard lock(m_);
        held_ = n;
    }
    void open()
    {
        std::lock_guard lock(m_);
        held_ = 0;
        changed_.notify_all();
    }
    // Gives up (false) after two minutes: the planner thread does not come.
    [[nodiscard]] bool wait_held()
    {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [this] { return inside_; });
    }
    std::vector<int> measured()
    {
        std::lock_guard lock(m_);
        return measured_;
    }
    // The seam: on the planner thread, holding the planner.
    void arrive(int n)
    {
        std::unique_lock lock(m_);
        measured_.push_back(n);
        if (n != held_)
            return;
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::minutes(2), [&] { return held_ != n; });
        inside_ = false;
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    int held_ = 0;
    bool inside_ = false;
    std::vector<int> measured_;
};

class SplitFftPlanning : public ::testing::Test {
protected:
    void SetUp() override
    {
        planner.set_measuring_hook([this](int n) { gate.arrive(n); });
    }
    void TearDown() override
    {
        gate.open();
        planner.wait_idle();
        planner.set_measuring_hook(nullptr);
    }

    FftPlanner& planner = FftPlanner::instance();
    Gate gate;
};

TEST_F(SplitFftPlanning, ObjectsMadeDuringAMeasurementLeaveItRunningAndGetTheirPlansInTurn)
{
    // An object with single-precision plans of its own, measured before.
    std::unique_ptr<SplitFft> early = SplitFft::create(512);
    ASSERT_TRUE(early);
    planner.wait_idle();
    ASSERT_EQ(early->plan(), Plan::measured);

    const int big_n = 1 << 14;
    gate.hold(big_n);
    std::unique_ptr<SplitFft> big = SplitFft::create(big_n);
    ASSERT_TRUE(big);
    ASSERT_TRUE(gate.wait_held());
    EXPECT_EQ(big->plan(), Plan::estimated);
    const long stops = planner.stops();

    // On a thread of its own, so that a creation that waited for the measurement fails the test
    // instead of hanging it. Lengths of both kinds, 1 included; two objects stay.
    std::unique_ptr<SplitFft> kept_a, kept_b;
    auto churn = std::async(std::launch::async, [&] {
        bool ok = true;
        const int lengths[] = {256, 1000, 7, 1, 64};
        for (int i = 0; i < 40; ++i) {
            const int n = lengths[i % 5];
            std::unique_ptr<SplitFft> fft = SplitFft::create(n);
            ok = ok && fft && fft->plan() == Plan::estimated_double;
            if (ok && i < 5) {
                const Split x = random_split(n, unsigned(i));
                ok = transforms_right(*fft, x, -1) && transforms_right(*fft, x, +1);
            }
        }
        early.reset(); // its plans wait for the measurement's end
        kept_a = SplitFft::create(1000);
        kept_b = SplitFft::create(64);
        return ok && kept_a && kept_b;
    });
    const bool finished = churn.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    EXPECT_EQ(planner.stops(), stops);
    gate.open();
    ASSERT_TRUE(finished) << "a creation or destruction waited for the measurement";
    EXPECT_TRUE(churn.get());

    const Split x = random_split(1000, 99);
    EXPECT_TRUE(transforms_right(*kept_a, x, -1));
    planner.wait_idle();
    EXPECT_EQ(planner.stops(), stops);
    // Each measured once, in the order made; the objects gone before their turn never were.
    EXPECT_EQ(gate.measured(), (std::vector<int>{512, big_n, 1000, 64}));
    for (SplitFft* fft : {big.get(), kept_a.get(), kept_b.get()})
        EXPECT_EQ(fft->plan(), Plan::measured) << fft->size();
    EXPECT_TRUE(transforms_right(*kept_a, x, -1));
    EXPECT_TRUE(transforms_right(*kept_a, x, +1));
}

} // namespace
