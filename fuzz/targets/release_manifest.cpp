// The release manifest: only an HTTPS link is ever offered for download.
#include "fuzz_support.hpp"
#include "tolvena/ascii.hpp"
#include "tolvena/core/update/manifest.hpp"
#include "tolvena/core/update/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto manifest = tolvena::update::parse_manifest(tolvena::fuzz::text(data, size));
  if (!manifest) {
    FUZZ_CHECK(!manifest.error().what().empty());
    return 0;
  }
  if (auto link = manifest->download_url()) {
    FUZZ_CHECK(tolvena::ascii::lower(*link).starts_with("https://"));
  }
  (void)tolvena::update::is_newer(manifest->version, tolvena::update::kRunningVersion);
  return 0;
}
