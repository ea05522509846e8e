// A chunk of tracks by id ("/tracks?ids="): a bare array of whole tracks.
#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto raw =
      trackwire::convert_result<std::vector<trackwire::RawTrack>>(tolvena::fuzz::text(data, size));
  if (!raw) {
    FUZZ_CHECK(!raw.error().chain().empty());
    return 0;
  }
  for (auto& t : *raw) (void)tolvena::info_from_track(tolvena::Track::from_raw(std::move(t)));
  return 0;
}
