#pragma once
// Runs the registered benchmarks, then prints one line per goal:
//   BENCH <name> ratio=<value>
// where value = time(numerator) / time(denominator), both measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace sonavix_bench {

struct Goal {
    const char* name;
    const char* numerator;   // benchmark name as registered
    const char* denominator; // benchmark name as registered
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes: bench/run reads the BENCH lines from the start of a line.
    CollectingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_per_iter[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds_per_iter;
};

inline int main_with_goals(int argc, char** argv, std::initializer_list<Goal> goals)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int rc = 0;
    for (const auto& g : goals) {
        auto n = reporter.seconds_per_iter.find(g.numerator);
        auto d = reporter.seconds_per_iter.find(g.denominator);
        if (n == reporter.seconds_per_iter.end() || d == reporter.seconds_per_iter.end() || d->second <= 0) {
            std::printf("BENCH %s ratio=unavailable\n", g.name);
            rc = 1;
            continue;
        }
        std::printf("BENCH %s ratio=%.3f\n", g.name, n->second / d->second);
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
