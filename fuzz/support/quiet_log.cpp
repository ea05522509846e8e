// Logging off for every fuzz target: the readers log skipped values, and a
// line per input would drown the fuzzer's own output and slow it down.
#include <cstdlib>

#include "tolvena/log.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv(tolvena::log::kFilterVariable, "off", 1);
  tolvena::log::install();
  return 0;
}
