// The answer to a transcoding URL: {"url": "<stream URL>"}.
#include "fuzz_support.hpp"
#include "trackwire/models/transcoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto url = trackwire::parse_transcoding_response(tolvena::fuzz::text(data, size));
  if (!url) FUZZ_CHECK(!url.error().what().empty());
  return 0;
}
