// RFC 3339 expiry texts: an instant that parses formats to a text that parses
// back to the same instant, at full precision.
#include "tolvena/core/auth/rfc3339.hpp"

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto instant = tolvena::parse_rfc3339(tolvena::fuzz::text(data, size));
  if (!instant) return 0;
  const std::string stored = tolvena::format_rfc3339(*instant);
  const auto again = tolvena::parse_rfc3339(stored);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *instant);
  (void)tolvena::format_utc_display(*instant);
  return 0;
}
