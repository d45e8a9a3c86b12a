#include "platform/vec/fft_planner.h"

#include <fftw3.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <system_error>

namespace sonavix::vec {

namespace {

// FFTW's default: planning without a time limit.
constexpr double no_time_limit = FFTW_NO_TIMELIMIT;

struct Scratch {
    explicit Scratch(int n) : in(fftwf_alloc_complex(static_cast<std::size_t>(n))), out(fftwf_alloc_complex(static_cast<std::size_t>(n))) {}
    ~Scratch()
    {
        fftwf_free(in);
        fftwf_free(out);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fftwf_complex* in;
    fftwf_complex* out;
};

} // namespace

FftPlanner& FftPlanner::instance()
{
    // Destroyed when the library is unloaded or the process ends: the thread is stopped first.
    static FftPlanner planner;
    return planner;
}

FftPlanner::~FftPlanner()
{
    {
        std::lock_guard lock(state_);
        quit_ = true;
        stop_measuring();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void FftPlanner::enter()
{
    {
        std::lock_guard lock(state_);
        ++waiting_;
        stop_measuring();
    }
    planner_.lock();
    std::lock_guard lock(state_);
    // The planner thread starts no measurement while anyone waits here.
    if (--waiting_ == 0)
        changed_.notify_all();
}

void FftPlanner::leave()
{
    planner_.unlock();
}

// Under state_.
void FftPlanner::stop_measuring()
{
    if (measuring_ && !stopped_) {
        // FFTW reads its time limit as a plain field of the planner between two timed
        // candidates; this store from another thread is the one way to end a measurement early.
        fftwf_set_timelimit(0.0);
        stopped_ = true;
    }
}

void FftPlanner::submit(MeasureJob& job)
{
    std::call_once(start_once_, [this] { start(); });
    std::lock_guard lock(state_);
    if (!has_worker_)
        return;
    job.cancelled = false;
    job.state = MeasureJob::State::queued;
    queue_.push_back(&job);
    changed_.notify_all();
}

void FftPlanner::withdraw(MeasureJob& job)
{
    std::unique_lock lock(state_);
    switch (job.state) {
    case MeasureJob::State::queued:
        queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        job.state = MeasureJob::State::done;
        break;
    case MeasureJob::State::running:
        job.cancelled = true;
        if (measuring_ == &job)
            stop_measuring();
        changed_.wait(lock, [&job] { return job.state == MeasureJob::State::done; });
        break;
    case MeasureJob::State::idle:
    case MeasureJob::State::done: break;
    }
}

void FftPlanner::start()
{
    // From now on FFTW's planner also serialises a host's own plans with the planner thread's.
    // Its hooks then point into FFTW's threads library, which therefore stays loaded when this
    // library is unloaded: a host's own plans would call into nothing otherwise.
    Dl_info threads_library{};
    if (dladdr(reinterpret_cast<void*>(&fftwf_make_planner_thread_safe), &threads_library) &&
        threads_library.dli_fname)
        dlopen(threads_library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    exclusive([] { fftwf_make_planner_thread_safe(); });
    // The thread takes none of the signals meant for the host's threads.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread t([this] { run(); });
        pthread_setname_np(t.native_handle(), "fft planner"); // as top and gdb show it
        std::lock_guard lock(state_);
        worker_ = std::move(t);
        has_worker_ = true;
    } catch (const std::system_error&) {
        // No thread: objects keep their estimated plans.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void FftPlanner::run()
{
    // The lowest priority (nice is per thread on Linux): measuring only uses what the callers
    // leave.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    std::unique_lock lock(state_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (!queue_.empty() && waiting_ == 0); });
        if (quit_)
            return;
        MeasureJob* job = queue_.front();
        queue_.pop_front();
        job->state = MeasureJob::State::running;
        lock.unlock();
        measure(*job);
        lock.lock();
    }
}

void FftPlanner::measure(MeasureJob& job)
{
    // Measuring overwrites its arrays: scratch arrays of its own, aligned as the object's.
    const Scratch scratch(job.n);
    std::unique_lock planner(planner_);
    bool start = false;
    {
        std::lock_guard lock(state_);
        start = scratch.in && scratch.out && !job.cancelled && !quit_ && waiting_ == 0;
        if (start) {
            measuring_ = &job;
            stopped_ = false;
        }
    }
    fftwf_plan plan = start ? fftwf_plan_dft_1d(job.n, scratch.in, scratch.out, FFTW_FORWARD, FFTW_MEASURE) : nullptr;
    bool publish = false;
    bool again = false;
    {
        std::lock_guard lock(state_);
        const bool stopped = stopped_;
        if (stopped)
            fftwf_set_timelimit(no_time_limit); // after a stop; a host's own limit is not known
        measuring_ = nullptr;
        stopped_ = false;
        // A stopped measurement ended with an estimated plan, or none.
        publish = plan && !stopped && !job.cancelled;
        if (publish)
            job.measured.store(plan, std::memory_order_release);
        // Stopped for another caller, or not begun: once more when the planner is free again.
        again = !job.cancelled && !quit_ && scratch.in && scratch.out && !publish && (stopped || !start);
    }
    if (plan && !publish)
        fftwf_destroy_plan(plan);
    planner.unlock();
    {
        std::lock_guard lock(state_);
        if (again && !job.cancelled && !quit_) {
            job.state = MeasureJob::State::queued;
            queue_.push_front(&job);
        } else {
            job.state = MeasureJob::State::done; // the last touch of job: withdraw() may return now
        }
    }
    changed_.notify_all();
}

} // namespace sonavix::vec
