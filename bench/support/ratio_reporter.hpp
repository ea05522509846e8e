#pragma once
// Runs the registered Google Benchmarks, then prints named ratios between two
// of them (reference time / measured time), so a verdict does not depend on
// how fast or busy the machine is.

#include <string>
#include <vector>

namespace tolvena::bench {

struct Ratio {
  std::string label;      // printed before the figure
  std::string measured;   // benchmark name
  std::string reference;  // benchmark name measured in the same run
};

// Returns the process exit status.
int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace tolvena::bench
