// settings.json: settings that read hold a volume within 0 to 1 and write back
// to a text that reads the same.
#include "fuzz_support.hpp"
#include "tolvena/core/persistence/state_and_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvena::persistence;
  auto settings = parse_settings(tolvena::fuzz::text(data, size));
  if (!settings) {
    FUZZ_CHECK(!settings.error().what().empty());
    return 0;
  }
  FUZZ_CHECK(settings->volume >= 0.0 && settings->volume <= 1.0);
  auto again = parse_settings(to_json(*settings));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *settings);
  return 0;
}
