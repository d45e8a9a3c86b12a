#include "platform/vec/fft_planner.h"

#include <fftw3.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <exception>
#include <new>

namespace sonavix::vec {

namespace {

// In a forked child: the handle of the parent's planning thread, never to be joined there; kept
// where leak checkers see it.
std::thread* parents_thread = nullptr;

// FFTW's default: planning without a time limit.
constexpr double no_time_limit = FFTW_NO_TIMELIMIT;

constexpr std::size_t huge_page = std::size_t(2) << 20;

// Keeps the threads library that fn lives in loaded for the rest of the process: FFTW's hooks
// point into it, and a host's own plans would call into nothing once this library is unloaded.
void keep_loaded(void* fn)
{
    Dl_info threads_library{};
    if (dladdr(fn, &threads_library) && threads_library.dli_fname)
        dlopen(threads_library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Both precisions' planners serialise every planner call, the host's own included, from the
// moment the library is loaded: a host thread may be planning in either precision by the time the
// library first plans (an estimate in single precision for each object, in double precision for
// objects made during a measurement). Switched later, the switch would meet a host plan half-way,
// which FFTW's planner does not survive. Setting the hooks again, as a host that made the
// planners thread-safe itself did, stores the same two functions.
__attribute__((constructor)) void make_planners_thread_safe()
{
    keep_loaded(reinterpret_cast<void*>(&fftwf_make_planner_thread_safe));
    keep_loaded(reinterpret_cast<void*>(&fftw_make_planner_thread_safe));
    fftwf_make_planner_thread_safe();
    fftw_make_planner_thread_safe();
}

} // namespace

FftBlock::FftBlock(int n, std::size_t value_bytes)
{
    const std::size_t bytes = value_bytes * static_cast<std::size_t>(n);
    if (bytes >= huge_page) {
        // Room to start the block at a huge-page boundary.
        const std::size_t length = bytes + huge_page;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            mapped_ = p;
            mapped_length_ = length;
            const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + huge_page - 1) & ~(huge_page - 1);
            data_ = reinterpret_cast<void*>(start);
            madvise(data_, bytes, MADV_HUGEPAGE);
            return;
        }
    }
    data_ = fftwf_malloc(bytes);
}

FftBlock::~FftBlock()
{
    if (mapped_)
        munmap(mapped_, mapped_length_);
    else
        fftwf_free(data_);
}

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
    if (worker_)
        worker_->join();
    // The planning thread destroys what was retired during a measurement when it ends; a
    // measurement stopped by the unload leaves nothing else.
    for (fftwf_plan plan : retired_)
        fftwf_destroy_plan(plan);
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

bool FftPlanner::enter_unless_measuring()
{
    {
        std::lock_guard lock(state_);
        if (measuring_ || (turn_ && !queue_.empty()))
            return false;
        ++waiting_; // the planning thread begins no measurement now
    }
    planner_.lock();
    std::lock_guard lock(state_);
    if (--waiting_ == 0)
        changed_.notify_all();
    return true;
}

void FftPlanner::leave()
{
    planner_.unlock();
}

void FftPlanner::enter_double()
{
    double_.lock();
}

void FftPlanner::retire(std::initializer_list<fftwf_plan_s*> plans)
{
    if (std::all_of(plans.begin(), plans.end(), [](fftwf_plan p) { return !p; }))
        return;
    {
        std::lock_guard lock(state_);
        if (measuring_) {
            for (fftwf_plan plan : plans) {
                if (plan)
                    retired_.push_back(plan);
            }
            return;
        }
        ++waiting_;
    }
    planner_.lock();
    {
        std::lock_guard lock(state_);
        if (--waiting_ == 0)
            changed_.notify_all();
    }
    for (fftwf_plan plan : plans) {
        if (plan)
            fftwf_destroy_plan(plan);
    }
    planner_.unlock();
}

void FftPlanner::set_measuring_hook(std::function<void(int)> hook)
{
    std::lock_guard lock(state_);
    measuring_hook_ = std::move(hook);
}

long FftPlanner::stops()
{
    std::lock_guard lock(state_);
    return stops_;
}

void FftPlanner::wait_idle()
{
    std::unique_lock lock(state_);
    changed_.wait(lock, [this] { return queue_.empty() && !current_ && retired_.empty(); });
}

// Under state_.
void FftPlanner::stop_measuring()
{
    if (measuring_ && !stopped_) {
        // FFTW reads its time limit as a plain field of the planner between two timed
        // candidates; this store from another thread is the one way to end a measurement early.
        fftwf_set_timelimit(0.0);
        stopped_ = true;
        ++stops_;
    }
}

void FftPlanner::submit(MeasureJob& job)
{
    {
        std::lock_guard lock(start_);
        if (!started_) {
            started_ = true;
            start();
        }
    }
    std::lock_guard lock(state_);
    if (!worker_)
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

// Under start_.
void FftPlanner::start()
{
    static std::once_flag once;
    // Unregistered by the C library when this library is unloaded.
    std::call_once(once, [] { pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child); });
    // The thread takes none of the signals meant for the host's threads.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        auto t = std::make_unique<std::thread>([this] { run(); });
        pthread_setname_np(t->native_handle(), "fft planner"); // as top and gdb show it
        std::lock_guard lock(state_);
        worker_ = std::move(t);
    } catch (const std::exception&) {
        // No thread: objects keep their estimated plans.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void FftPlanner::before_fork()
{
    FftPlanner& p = instance();
    p.start_.lock();
    p.double_.lock();
    p.enter(); // a measurement stops: FFTW's planner is whole in the child
    p.state_.lock();
}

void FftPlanner::after_fork_in_parent()
{
    FftPlanner& p = instance();
    p.state_.unlock();
    p.leave();
    p.double_.unlock();
    p.start_.unlock();
}

void FftPlanner::after_fork_in_child()
{
    FftPlanner& p = instance();
    // Only the forking thread lives on: the planning thread, and whoever waited for the planner,
    // are not here. A measurement taken but not finished waits in the queue for a new planning
    // thread, which the next creation starts.
    parents_thread = p.worker_.release();
    // The condition still counts the parent's waiters, which never wake here: a notify would
    // wait for them for ever. The child starts with a fresh one (the old one holds no memory).
    new (&p.changed_) std::condition_variable;
    p.started_ = false;
    p.waiting_ = 0;
    p.turn_ = false;
    if (MeasureJob* job = p.current_) {
        p.current_ = nullptr;
        if (job->cancelled || job->measured.load()) {
            job->state = MeasureJob::State::done;
        } else {
            job->state = MeasureJob::State::queued;
            p.queue_.push_front(job);
        }
    }
    p.state_.unlock();
    p.leave();
    p.double_.unlock();
    p.start_.unlock();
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
        current_ = job;
        lock.unlock();
        measure(*job);
        lock.lock();
    }
}

void FftPlanner::measure(MeasureJob& job)
{
    // Measuring overwrites its arrays: scratch arrays of its own, aligned as the object's.
    const FftBlock in(job.n);
    const FftBlock out(job.n);
    const bool scratch = in.data() && out.data();
    std::unique_lock planner(planner_);
    bool start = false;
    std::function<void(int)> hook;
    {
        std::lock_guard lock(state_);
        start = scratch && !job.cancelled && !quit_ && waiting_ == 0;
        if (start) {
            measuring_ = &job;
            stopped_ = false;
            turn_ = false;
            hook = measuring_hook_;
        } else if (waiting_ > 0) {
            turn_ = true;
        }
    }
    if (hook)
        hook(job.n);
    fftwf_plan plan = start ? fftwf_plan_dft_1d(job.n, reinterpret_cast<fftwf_complex*>(in.data()),
                                                reinterpret_cast<fftwf_complex*>(out.data()), FFTW_FORWARD, FFTW_MEASURE)
                            : nullptr;
    bool publish = false;
    bool again = false;
    std::vector<fftwf_plan> retired;
    {
        std::lock_guard lock(state_);
        const bool stopped = stopped_;
        if (stopped)
            fftwf_set_timelimit(no_time_limit); // after a stop; a host's own limit is not known
        measuring_ = nullptr;
        stopped_ = false;
        retired.swap(retired_);
        // A stopped measurement ended with an estimated plan, or none.
        publish = plan && !stopped && !job.cancelled;
        if (publish)
            job.measured.store(plan, std::memory_order_release);
        // Stopped (by a fork), or not begun: once more when the planner is free again.
        again = !job.cancelled && !quit_ && scratch && !publish && (stopped || !start);
    }
    for (fftwf_plan p : retired)
        fftwf_destroy_plan(p);
    if (plan && !publish)
        fftwf_destroy_plan(plan);
    planner.unlock();
    {
        std::lock_guard lock(state_);
        current_ = nullptr;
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
