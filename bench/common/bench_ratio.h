#pragma once
// Runs the benchmarks of each goal in rounds, then prints one line per goal:
//   BENCH <name> ratio=<value>
// where value is the median over the rounds of time(numerator) / time(denominator), both
// measured in the same round. A round runs each benchmark once, the goals' two sides one right
// after the other and in turns first (A B, B A, A B, ...), so that a load that comes and goes,
// or a plan measured badly once, moves single rounds and not the median.
//
// Flags besides Google Benchmark's (whose --benchmark_filter these replace):
//   --rounds=<n>    rounds (default 9)
//   --goals=<re>    only the goals whose name the regular expression finds
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace sonavix_bench {

struct Goal {
    const char* name;
    const char* numerator;   // benchmark name as registered
    const char* denominator; // benchmark name as registered
};

// Keeps the real time per iteration of the latest run of each benchmark; prints the context
// and the column heads once for all rounds.
class RoundReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes: bench/run reads the BENCH lines from the start of a line.
    RoundReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    bool ReportContext(const Context& context) override
    {
        if (shown_)
            return true;
        shown_ = true;
        const bool ok = ConsoleReporter::ReportContext(context);
        name_field_width_ = 40; // each round's context knows only its own names
        return ok;
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_per_iter[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds_per_iter;

private:
    bool shown_ = false;
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// before_round, when given, runs before each round, outside the timing.
inline int main_with_goals(int argc, char** argv, std::initializer_list<Goal> all_goals,
                           void (*before_round)() = nullptr)
{
    int rounds = 9;
    std::string only;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--goals=", 8) == 0)
            only = argv[i] + 8;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());

    std::vector<Goal> goals;
    for (const Goal& g : all_goals) {
        if (only.empty() || std::regex_search(g.name, std::regex(only)))
            goals.push_back(g);
    }
    // Each benchmark once a round, the sides of a goal next to each other.
    std::vector<std::string> order;
    for (const Goal& g : goals) {
        for (const char* b : {g.numerator, g.denominator}) {
            if (std::find(order.begin(), order.end(), b) == order.end())
                order.emplace_back(b);
        }
    }

    RoundReporter reporter;
    std::map<std::string, std::vector<double>> times; // per benchmark, per round; NaN: failed
    for (int r = 0; r < rounds && !order.empty(); ++r) {
        std::printf("-- round %d of %d\n", r + 1, rounds);
        std::fflush(stdout);
        if (before_round)
            before_round();
        std::vector<std::string> turn = order;
        if (r % 2)
            std::reverse(turn.begin(), turn.end());
        for (const std::string& b : turn) {
            reporter.seconds_per_iter.erase(b);
            benchmark::RunSpecifiedBenchmarks(&reporter, "^" + b + "(/|$)");
            auto t = reporter.seconds_per_iter.find(b);
            times[b].push_back(t == reporter.seconds_per_iter.end() ? NAN : t->second);
        }
    }
    benchmark::Shutdown();

    int rc = 0;
    for (const Goal& g : goals) {
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            const double num = times[g.numerator][std::size_t(r)];
            const double den = times[g.denominator][std::size_t(r)];
            if (std::isfinite(num) && std::isfinite(den) && den > 0)
                ratios.push_back(num / den);
        }
        if (ratios.empty()) {
            std::printf("BENCH %s ratio=unavailable\n", g.name);
            rc = 1;
            continue;
        }
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("  %s: median of %zu rounds; lowest %.3f, highest %.3f\n", g.name, ratios.size(), *lo, *hi);
        std::printf("BENCH %s ratio=%.3f\n", g.name, median(ratios));
    }
    std::fflush(stdout);
    return rc;
}

} // namespace sonavix_bench

// Defines main() for a benchmark program with the given goals.
#define SONAVIX_BENCH_MAIN(...)                                                        \
    int main(int argc, char** argv)                                                    \
    {                                                                                  \
        return sonavix_bench::main_with_goals(argc, argv, {__VA_ARGS__});              \
    }
