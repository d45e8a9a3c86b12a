#pragma once
// FFTW's planner for the whole library: one lock around every planner entry, and one thread that
// measures plans in the background while the callers transform with estimated ones.
//
// FFTW's planner is process-wide and not thread-safe. A measured plan (FFTW_MEASURE) transforms
// about a third faster than an estimated one, but measuring takes from a tenth of a second
// (2^12) to many seconds (2^22), all of it inside the planner. So a caller makes an estimated
// plan at once and hands the measurement to the planner thread, which runs at the lowest
// priority: on a busy core the caller's own work comes first. Measurements run one at a time in
// the order they were asked for, and another object's creation or destruction never stops one:
// FFTW keeps nothing of a stopped measurement, so a host that creates and destroys objects
// faster than a measurement takes would otherwise keep every object on its estimated plan. A
// creation that finds the planner thread measuring makes its estimated plan in double precision
// instead (FFTW's double-precision planner is a separate one), and a destruction hands its
// plans to the planner thread, which destroys them once the measurement has ended. Only the
// object's own destruction and the library's unload stop a measurement, through FFTW's time
// limit, which the planner checks between two timed candidates. A fork waits for the planner in
// the same way, so that the child finds FFTW's planner whole (the measurement begins again
// afterwards); the child starts a planning thread of its own when it needs one.
//
// Both precisions' planners are made thread-safe (FFTW's own locking, which a host's plans take
// too) when the library is loaded, never later: see make_planners_thread_safe().

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct fftwf_plan_s;
struct fftw_plan_s;

namespace sonavix::vec {

// Memory for n interleaved complex values (of floats, or of doubles with value_bytes 16),
// aligned as FFTW wants it. From 2 MB on it comes straight from the kernel, with huge pages asked
// for (where the system grants them): writing it then costs a small part of what 4 KB pages
// cost, and large transforms miss the TLB less. Blocks of one length are always aligned alike,
// as FFTW needs it to run a plan on other arrays than the ones it was made for.
class FftBlock {
public:
    explicit FftBlock(int n, std::size_t value_bytes = 2 * sizeof(float));
    ~FftBlock();
    FftBlock(const FftBlock&) = delete;
    FftBlock& operator=(const FftBlock&) = delete;
    float* data() const { return static_cast<float*>(data_); }
    double* doubles() const { return static_cast<double*>(data_); }

private:
    void* data_ = nullptr;
    void* mapped_ = nullptr;
    std::size_t mapped_length_ = 0;
};

// One measurement: a forward out-of-place complex plan of length n for FftBlock arrays.
struct MeasureJob {
    explicit MeasureJob(int length) : n(length) {}
    const int n;
    // Set once, when the measurement has ended; the submitter hands it to FftPlanner::retire()
    // after withdraw().
    std::atomic<fftwf_plan_s*> measured{nullptr};

    // The planner's, under its state lock.
    enum class State { idle, queued, running, done } state = State::idle;
    bool cancelled = false;
};

class FftPlanner {
public:
    static FftPlanner& instance();

    // Runs f with FFTW's planner to the calling thread alone. A measurement in progress is
    // stopped first; waiting for that takes at most one timed candidate of its length.
    template <typename F>
    decltype(auto) exclusive(F&& f)
    {
        enter();
        struct Leave {
            FftPlanner* p;
            ~Leave() { p->leave(); }
        } leave{this};
        return std::forward<F>(f)();
    }

    // Runs f with FFTW's planner to the calling thread alone and returns true, unless the planner
    // thread measures (or is about to begin): then f does not run and the answer is false. Never
    // stops a measurement, and waits at most for the planner thread's short work between two.
    template <typename F>
    bool exclusive_unless_measuring(F&& f)
    {
        if (!enter_unless_measuring())
            return false;
        struct Leave {
            FftPlanner* p;
            ~Leave() { p->leave(); }
        } leave{this};
        std::forward<F>(f)();
        return true;
    }

    // Runs f with double-precision FFTW's planner, which is thread-safe from the library's load on
    // (a host's own double-precision plans included). Never waits for a measurement.
    template <typename F>
    decltype(auto) in_double_planner(F&& f)
    {
        enter_double();
        std::lock_guard lock(double_, std::adopt_lock);
        return std::forward<F>(f)();
    }

    // Destroys the plans (nullptr ones are skipped): at once when the planner is free, else by
    // the planner thread as soon as its measurement has ended. Never stops a measurement.
    void retire(std::initializer_list<fftwf_plan_s*> plans);

    // Queues job for measuring; without a planner thread (it could not be started) nothing
    // happens and the job keeps no measured plan.
    void submit(MeasureJob& job);
    // After return the planner no longer touches job: a queued measurement is dropped, a
    // running one stopped.
    void withdraw(MeasureJob& job);

    // Test seams. measuring_hook runs on the planner thread with the length about to be measured,
    // holding the planner as the measurement does (set it before the first object). stops()
    // counts the measurements stopped before their end; wait_idle() returns once no measurement
    // is queued or running and every retired plan is destroyed.
    void set_measuring_hook(std::function<void(int)> hook);
    long stops();
    void wait_idle();

    ~FftPlanner();
    FftPlanner(const FftPlanner&) = delete;
    FftPlanner& operator=(const FftPlanner&) = delete;

private:
    FftPlanner() = default;
    void enter();
    bool enter_unless_measuring();
    void leave();
    void enter_double();
    void stop_measuring();
    void start();
    void run();
    void measure(MeasureJob& job);
    static void before_fork();
    static void after_fork_in_parent();
    static void after_fork_in_child();

    // Locked in this order.
    std::mutex start_;   // the planning thread's start
    std::mutex double_;  // held for the library's entries into double-precision FFTW's planner
    std::mutex planner_; // held for every entry into FFTW's planner
    std::mutex state_;   // everything below

    bool started_ = false; // under start_
    std::condition_variable changed_;
    std::deque<MeasureJob*> queue_;
    MeasureJob* current_ = nullptr;   // taken from the queue by the planning thread
    MeasureJob* measuring_ = nullptr; // inside FFTW's planner now
    bool stopped_ = false;            // measuring_ was told to stop
    int waiting_ = 0;                 // exclusive sections waiting for planner_
    // The planning thread gave way to a waiting caller: callers that can do without the planner
    // leave it to the planning thread now, so that a stream of creations cannot hold off a
    // measurement's start.
    bool turn_ = false;
    std::vector<fftwf_plan_s*> retired_; // destroyed when measuring_ ends
    long stops_ = 0;
    std::function<void(int)> measuring_hook_;
    bool quit_ = false;
    std::unique_ptr<std::thread> worker_;
};

} // namespace sonavix::vec
