// The stream page ("/stream"): the strict page reader, then the core's
// conversion of each posted or reposted track into what the lists show.
#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto items = trackwire::convert_stream_items(tolvena::fuzz::text(data, size));
  if (!items) {
    FUZZ_CHECK(!items.error().chain().empty());
    return 0;
  }
  for (auto& item : *items) {
    if (auto track = tolvena::Track::from_stream_item(std::move(item))) {
      (void)tolvena::info_from_track(*track);
    }
  }
  return 0;
}
