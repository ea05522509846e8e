// One track ("/tracks/{id}"): the strict reader, the core record, the list
// row, and the protection test the player makes before resolving a stream.
#include <cstring>

#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto raw = trackwire::convert_result<trackwire::RawTrack>(tolvena::fuzz::text(data, size));
  if (!raw) {
    FUZZ_CHECK(!raw.error().chain().empty());
    return 0;
  }
  const auto track = tolvena::Track::from_raw(std::move(*raw));
  const auto info = tolvena::info_from_track(track);
  FUZZ_CHECK(info.drmProtected == track.is_drm_protected());
  FUZZ_CHECK(!(info.preview && info.drmProtected));
  FUZZ_CHECK(info.fullDurationMs >= info.durationMs);
  // "HH:MM:SS" at least, hours growing as long as they must.
  FUZZ_CHECK(info.durationHuman.size() >= 8);
  (void)info.artwork_hires();
  return 0;
}
