// history.json, kept between runs: what reads must write back to the same.
#include "fuzz_support.hpp"
#include "tolvena/core/persistence/history.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto history = tolvena::persistence::parse_history(tolvena::fuzz::text(data, size));
  if (!history) {
    FUZZ_CHECK(!history.error().chain().empty());
    return 0;
  }
  auto again = tolvena::persistence::parse_history(tolvena::persistence::to_json(*history));
  FUZZ_CHECK(again && *again == *history);
  return 0;
}
