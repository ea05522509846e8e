// The stored sign-in cookies: whatever reads must write back to a text that
// reads as the same cookies.
#include "tolvena/core/auth/cookie_blob.hpp"

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto cookies = tolvena::read_cookie_blob(tolvena::fuzz::text(data, size));
  if (!cookies) {
    FUZZ_CHECK(!cookies.error().what().empty());
    return 0;
  }
  const std::string written = tolvena::write_cookie_blob(*cookies);
  auto again = tolvena::read_cookie_blob(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *cookies);
  return 0;
}
