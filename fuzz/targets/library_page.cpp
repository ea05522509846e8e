// The library page ("/me/library/all"): system and user playlists read
// leniently from each element, then the summaries the sidebar shows.
#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = trackwire::parse_json(tolvena::fuzz::text(data, size));
  if (!doc) return 0;
  const auto library = tolvena::Library::from_page(*doc);
  if (!library) return 0;
  for (const auto& p : library->system) FUZZ_CHECK(tolvena::info_from_playlist(p).urn == p.urn);
  for (const auto& p : library->user) {
    const auto info = tolvena::info_from_playlist(p);
    FUZZ_CHECK(info.trackCount == std::min<std::uint64_t>(p.track_count, UINT32_MAX));
  }
  return 0;
}
