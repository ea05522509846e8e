#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace tolvena::bench {
namespace {

// Prints as the console reporter does and keeps each run's time per iteration.
class Collecting : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& r : ratios) {
    auto m = reporter.times.find(r.measured);
    auto ref = reporter.times.find(r.reference);
    if (m == reporter.times.end() || ref == reporter.times.end() || m->second <= 0) continue;
    std::printf("%s: %.1fx (%s against %s)\n", r.label.c_str(), ref->second / m->second,
                r.measured.c_str(), r.reference.c_str());
  }
  return 0;
}

}  // namespace tolvena::bench
