#pragma once
// Runs the registered Google Benchmarks, then prints named ratios between two
// of them (one's time per iteration over the other's), so a verdict does not
// depend on how fast or busy the machine is.

#include <string>
#include <vector>

namespace tolvena::bench {

struct Ratio {
  std::string label;        // printed before the figure
  std::string numerator;    // benchmark name
  std::string denominator;  // benchmark name measured in the same run
  double at_most = 0;       // the goal, when there is one: printed with a verdict
};

// Returns the process exit status.
int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace tolvena::bench
