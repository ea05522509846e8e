// The web origin's home page: the script bundles it names on the asset
// origin. Every URL found must be one of the asset origin's bundles.
#include "fuzz_support.hpp"
#include "trackwire/client/discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kAssets = "https://a-v2.sndcdn.com";
  for (const auto& url : trackwire::bundle_urls(tolvena::fuzz::text(data, size), kAssets)) {
    FUZZ_CHECK(url.starts_with(kAssets + "/assets/"));
    FUZZ_CHECK(url.ends_with(".js"));
    FUZZ_CHECK(url.find_first_of("\"\r\n") == std::string::npos);
  }
  return 0;
}
