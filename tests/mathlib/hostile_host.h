#pragma once
// A host program that plans with FFTW itself, in either precision, while the library plans: it
// starts planning before the library is loaded (or, linked, before its first call), while the
// library measures, or after a measurement. Each case runs in a process of its own (the test
// program started again with BMATH_HOSTILE_HOST set), since loading the library is what is
// tried. The host checks every transform it makes, and so does the library's side: an impulse
// transforms into exact ones in any plan.

#include <gtest/gtest.h>

#include <fftw3.h>

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bmath_host {

enum class Precision { double_, single };
enum class Phase { before_load, during_measurement, after_measurement };

struct Api {
    void* (*create)(int) = nullptr;
    int (*fwd)(void*, const float*, const float*, float*, float*) = nullptr;
    void (*destroy)(void*) = nullptr;
};

inline const char* const kVariable = "BMATH_HOSTILE_HOST";

// The host's planning thread: plans of a few lengths with FFTW_MEASURE, one after the other,
// each checked on an impulse, until told to stop.
class HostPlanner {
public:
    explicit HostPlanner(Precision p) : precision_(p), thread_([this] { run(); }) {}
    ~HostPlanner() { stop(); }
    void stop()
    {
        quit_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    long plans() const { return plans_; }
    long wrong() const { return wrong_; }

private:
    template <typename Complex, typename Plan, typename Alloc, typename Make, typename Exec, typename Destroy,
              typename Free>
    void one(int n, Alloc alloc, Make make, Exec exec, Destroy destroy, Free free_)
    {
        Complex* in = alloc(static_cast<std::size_t>(n));
        Complex* out = alloc(static_cast<std::size_t>(n));
        Plan plan = make(n, in, out, FFTW_FORWARD, FFTW_MEASURE); // measuring overwrites in
        for (int i = 0; i < n; ++i) {
            in[i][0] = i == 0 ? 1 : 0;
            in[i][1] = 0;
        }
        exec(plan);
        for (int i = 0; i < n; ++i) {
            if (out[i][0] != 1 || out[i][1] != 0) {
                ++wrong_;
                break;
            }
        }
        destroy(plan);
        free_(in);
        free_(out);
        ++plans_;
    }

    void run()
    {
        for (int round = 0; !quit_.load(); ++round) {
            static constexpr int lengths[] = {64, 100, 256, 1000};
            const int n = lengths[round % 4];
            if (precision_ == Precision::double_)
                one<fftw_complex, fftw_plan>(n, fftw_alloc_complex, fftw_plan_dft_1d, fftw_execute, fftw_destroy_plan,
                                             fftw_free);
            else
                one<fftwf_complex, fftwf_plan>(n, fftwf_alloc_complex, fftwf_plan_dft_1d, fftwf_execute,
                                               fftwf_destroy_plan, fftwf_free);
        }
    }

    const Precision precision_;
    std::atomic<bool> quit_{false};
    std::atomic<long> plans_{0};
    std::atomic<long> wrong_{0};
    std::thread thread_;
};

// CPU time (clock ticks) of the library's planning thread so far; -1 while there is none.
inline long planner_ticks()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    long ticks = -1;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (name != "fft planner")
            continue;
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        // The fields after the name in parentheses: state is the 3rd, utime the 14th.
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        ticks = utime + stime;
    }
    closedir(tasks);
    return ticks;
}

// Returns once the planning thread has spent a few ticks since `from`: only measuring takes it
// that long. False when it never does (a guard, not a time limit of the test).
inline bool wait_measuring(long from)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < give_up) {
        const long t = planner_ticks();
        if (t >= 0 && t >= std::max(from, 0L) + 3)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// One round of the library's side: a large object whose plan the planning thread measures and,
// while it does, 20 small objects (prepared in double precision), each transform checked.
// Returns the number of wrong results, or -1 when no measurement was seen.
inline int library_round(const Api& api, int big_n, HostPlanner** host, Precision precision, bool start_host)
{
    const long before = planner_ticks();
    void* big = api.create(big_n);
    if (!big)
        return -1;
    if (!wait_measuring(before)) {
        api.destroy(big);
        return -1;
    }
    if (start_host)
        *host = new HostPlanner(precision);
    int wrong = 0;
    auto check = [&](void* h, int n) {
        std::vector<float> re(static_cast<std::size_t>(n), 0.0f), im(re), ore(re), oim(re);
        re[0] = 1;
        bool right = h && api.fwd(h, re.data(), im.data(), ore.data(), oim.data()) == 0;
        for (int i = 0; right && i < n; ++i)
            right = ore[i] == 1 && oim[i] == 0;
        wrong += right ? 0 : 1;
    };
    std::vector<void*> small;
    for (int i = 0; i < 20; ++i) {
        static constexpr int lengths[] = {256, 1000, 64, 4096};
        const int n = lengths[i % 4];
        small.push_back(api.create(n));
        check(small.back(), n);
    }
    check(big, big_n);
    for (void* h : small)
        api.destroy(h);
    api.destroy(big); // stops the measurement when it still runs
    return wrong;
}

// The child's whole run; its exit code: 0 when every check held.
inline int run_case(Precision precision, Phase phase, bool linked, Api (*load)(), void (*unload)())
{
    HostPlanner* host = nullptr;
    if (phase == Phase::before_load) {
        // A host that plans from a thread of its own before a dlopen() makes FFTW's planner
        // thread-safe itself first, as the library's header asks; a linked library did it
        // before main(), and the host plans before the library's first call.
        if (!linked) {
            // Through FFTW's threads library, which the host program may well not link.
            const bool d = precision == Precision::double_;
            void* threads = dlopen(d ? "libfftw3_threads.so.3" : "libfftw3f_threads.so.3", RTLD_NOW | RTLD_LOCAL);
            auto make_safe = reinterpret_cast<void (*)()>(
                threads ? dlsym(threads, d ? "fftw_make_planner_thread_safe" : "fftwf_make_planner_thread_safe")
                        : nullptr);
            if (!make_safe) {
                std::fprintf(stderr, "FFTW's threads library is missing\n");
                return 1;
            }
            make_safe();
        }
        host = new HostPlanner(precision);
    }
    const Api api = load();
    if (!api.create || !api.fwd || !api.destroy) {
        std::fprintf(stderr, "the library did not load\n");
        return 1;
    }
    int wrong = 0;
    if (phase == Phase::after_measurement) {
        // A measurement that ends (stopped here) before the host plans; the host then plans
        // through the next one.
        const int w = library_round(api, 3 << 15, &host, precision, false);
        if (w < 0) {
            std::fprintf(stderr, "no measurement was seen\n");
            return 1;
        }
        wrong += w;
        host = new HostPlanner(precision);
    }
    const int w = library_round(api, 1 << 17, &host, precision, host == nullptr);
    if (w < 0) {
        std::fprintf(stderr, "no measurement was seen\n");
        return 1;
    }
    wrong += w;
    host->stop();
    const long plans = host->plans(), host_wrong = host->wrong();
    delete host;
    unload();
    // FFTW stays usable for the host after the library is gone.
    HostPlanner after(precision);
    while (after.plans() < 2)
        std::this_thread::yield();
    after.stop();
    std::fprintf(stderr, "library: %d wrong; host: %ld plans, %ld wrong\n", wrong, plans, host_wrong + after.wrong());
    return wrong == 0 && host_wrong == 0 && after.wrong() == 0 && plans > 0 ? 0 : 1;
}

// In the child: runs the case named in the environment and ends the process.
inline void run_case_if_asked(bool linked, Api (*load)(), void (*unload)())
{
    const char* v = std::getenv(kVariable);
    if (!v || std::strlen(v) != 2)
        return;
    const Precision p = v[0] == 'd' ? Precision::double_ : Precision::single;
    const Phase phase = v[1] == 'b' ? Phase::before_load : v[1] == 'd' ? Phase::during_measurement : Phase::after_measurement;
    std::fflush(nullptr);
    std::_Exit(run_case(p, phase, linked, load, unload));
}

// In the test: every precision and phase, each in a child; a child that does not end within
// a few minutes is a hang, killed and reported.
inline void run_all_cases()
{
    const struct {
        const char* code;
        const char* what;
    } cases[] = {
        {"db", "double precision, host plans before the load"},
        {"dd", "double precision, host plans from during a measurement"},
        {"da", "double precision, host plans from after a measurement"},
        {"sb", "single precision, host plans before the load"},
        {"sd", "single precision, host plans from during a measurement"},
        {"sa", "single precision, host plans from after a measurement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, kVariable, std::strlen(kVariable)) != 0)
                env_text.emplace_back(*e);
        }
        std::string mine = kVariable;
        mine.append("=").append(c.code);
        env_text.push_back(mine);
        std::vector<char*> env;
        for (std::string& s : env_text)
            env.push_back(s.data());
        env.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);
        auto status = std::async(std::launch::async, [child] {
            int s = 0;
            return waitpid(child, &s, 0) == child ? s : -1;
        });
        if (status.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the host hung";
        }
        const int s = status.get();
        EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0)
            << (WIFSIGNALED(s) ? "killed by signal " + std::to_string(WTERMSIG(s)) : "exit " + std::to_string(WEXITSTATUS(s)));
    }
}

} // namespace bmath_host
