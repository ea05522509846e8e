// state.json: a state that reads must write back to a text that reads the same.
#include "fuzz_support.hpp"
#include "tolvena/core/persistence/state_and_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvena::persistence;
  auto state = parse_state(tolvena::fuzz::text(data, size));
  if (!state) {
    FUZZ_CHECK(!state.error().what().empty());
    return 0;
  }
  auto again = parse_state(to_json(*state));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *state);
  return 0;
}
