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
      if (run.run_type != Run::RT_Iteration) continue;
      // Failed runs give no ratio. Also keyed by the bare function name, so
      // that ratios need not spell out options such as "/iterations:8".
      if (run.error_occurred) {
        times.erase(run.benchmark_name());
        times.erase(run.run_name.function_name);
        continue;
      }
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
      times.try_emplace(run.run_name.function_name, run.GetAdjustedRealTime());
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
    auto num = reporter.times.find(r.numerator);
    auto den = reporter.times.find(r.denominator);
    if (num == reporter.times.end() || den == reporter.times.end() || den->second <= 0) {
      std::printf("%s: not measured\n", r.label.c_str());
      continue;
    }
    const double ratio = num->second / den->second;
    std::printf("%s: %.2fx (%s over %s)", r.label.c_str(), ratio, r.numerator.c_str(),
                r.denominator.c_str());
    if (r.at_most > 0) {
      std::printf(", goal at most %.2fx: %s", r.at_most, ratio <= r.at_most ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace tolvena::bench
