// A console reporter that also keeps each benchmark's CPU time (the least
// over repetitions), so a benchmark's main can print ratios against its
// baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> cpu;
    // With repetitions, the quickest: on a shared machine the noise only adds.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string& name = r.run_name.function_name;
            double t = r.GetAdjustedCPUTime();
            auto it = cpu.find(name);
            if (it == cpu.end() || t < it->second) cpu[name] = t;
        }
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
