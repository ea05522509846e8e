// Release version texts: `parse`, and `is_newer` as an order (never newer
// than itself; of two different versions at most one is newer).
#include "tolvena/core/update/version.hpp"

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvena::update;
  const auto [first, second] = tolvena::fuzz::split_two(tolvena::fuzz::text(data, size));
  const auto a = parse(first);
  const auto b = parse(second);
  FUZZ_CHECK(!is_newer(second, second));
  if (a && b) {
    FUZZ_CHECK(!(is_newer(first, second) && is_newer(second, first)));
    if (*a == *b) FUZZ_CHECK(!is_newer(first, second));
  } else {
    FUZZ_CHECK(!is_newer(first, second));
  }
  return 0;
}
