// A console reporter that also keeps each benchmark's CPU time, so a
// benchmark's main can print ratios against its baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
};

// Runs the benchmarks the command line selects and returns their CPU times.
inline std::map<std::string, double> runAll(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    return rep.cpu;
}

}  // namespace bench
