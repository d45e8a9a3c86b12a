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
// once the caller is done.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

struct fftwf_plan_s;

namespace sonavix::vec {

// One measurement: a forward out-of-place complex plan of length n for arrays aligned as
// fftwf_malloc aligns them.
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

    std::mutex planner_; // held for every entry into FFTW's planner

    // State, under state_.
    std::mutex state_;
    std::condition_variable changed_;
    std::deque<MeasureJob*> queue_;
    MeasureJob* measuring_ = nullptr; // inside FFTW's planner now
    bool stopped_ = false;            // measuring_ was told to stop
    int waiting_ = 0;                 // exclusive sections waiting for planner_
    bool quit_ = false;
    bool has_worker_ = false;
    std::once_flag start_once_;
    std::thread worker_;
};

} // namespace sonavix::vec
