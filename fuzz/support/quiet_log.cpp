// Logging off for every fuzz target: the readers log skipped values, and a
// line per input would drown the fuzzer's own output and slow it down.
#include "tolvena/log.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tolvena::log::install("off");
  return 0;
}
