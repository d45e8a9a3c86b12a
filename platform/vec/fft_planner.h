#pragma once
// FFTW's planner for the whole library: one lock around every planner entry, and one thread that
// measures plans in the background while the callers transform with estimated ones.
//
// FFTW's planner is process-wide and not thread-safe. A measured plan (FFTW_MEASURE) transforms
// about a third faster than an estimated one, but measuring takes from a tenth of a second
// (2^12) to many seconds (2^22), all of it inside the planner. So a caller makes an estimated
// plan at once and hands the measurement to the planner thread, which runs at the lowest
// priority: on a busy core the caller's own work comes first. A caller that needs the planner
// while a measurement runs (a creation, a destruction) stops the measurement through FFTW's time
// limit, which the planner checks between two timed candidates, and the measurement starts again
// once the caller is done. A fork waits for the planner in the same way, so that the child finds
// FFTW's planner whole; the child starts a planning thread of its own when it needs one.

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

struct fftwf_plan_s;

namespace sonavix::vec {

// Memory for n interleaved complex values, aligned as FFTW wants it. From 2 MB on it comes
// straight from the kernel, with huge pages asked for (where the system grants them): writing it
// then costs a small part of what 4 KB pages cost, and large transforms miss the TLB less.
// Blocks of one length are always aligned alike, as FFTW needs it to run a plan on other arrays
// than the ones it was made for.
class FftBlock {
public:
    explicit FftBlock(int n);
    ~FftBlock();
    FftBlock(const FftBlock&) = delete;
    FftBlock& operator=(const FftBlock&) = delete;
    float* data() const { return data_; }

private:
    float* data_ = nullptr;
    void* mapped_ = nullptr;
    std::size_t mapped_length_ = 0;
};

// One measurement: a forward out-of-place complex plan of length n for FftBlock arrays.
struct MeasureJob {
    explicit MeasureJob(int length) : n(length) {}
    const int n;
    // Set once, when the measurement has ended; the submitter destroys it (in an exclusive
    // section) after withdraw().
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

    // Queues job for measuring; without a planner thread (it could not be started) nothing
    // happens and the job keeps no measured plan.
    void submit(MeasureJob& job);
    // After return the planner no longer touches job: a queued measurement is dropped, a
    // running one stopped.
    void withdraw(MeasureJob& job);

    ~FftPlanner();
    FftPlanner(const FftPlanner&) = delete;
    FftPlanner& operator=(const FftPlanner&) = delete;

private:
    FftPlanner() = default;
    void enter();
    void leave();
    void stop_measuring();
    void start();
    void run();
    void measure(MeasureJob& job);
    static void before_fork();
    static void after_fork_in_parent();
    static void after_fork_in_child();

    // Locked in this order.
    std::mutex start_;   // the planning thread's start
    std::mutex planner_; // held for every entry into FFTW's planner
    std::mutex state_;   // everything below

    bool started_ = false; // under start_
    std::condition_variable changed_;
    std::deque<MeasureJob*> queue_;
    MeasureJob* current_ = nullptr;   // taken from the queue by the planning thread
    MeasureJob* measuring_ = nullptr; // inside FFTW's planner now
    bool stopped_ = false;            // measuring_ was told to stop
    int waiting_ = 0;                 // exclusive sections waiting for planner_
    bool quit_ = false;
    std::unique_ptr<std::thread> worker_;
};

} // namespace sonavix::vec
