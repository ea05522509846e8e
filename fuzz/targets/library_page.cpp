// The library page ("/me/library/all"): system and user playlists read
// leniently from each element, then the summaries the sidebar shows.
#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "tolvena/core/api/records.hpp"
#include "trackwire/models/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = trackwire::parse_json(tolvena::fuzz::text(data, size));
  if (!doc) return 0;
  const auto* root = doc->if_object();
  const auto* collection = root != nullptr ? root->if_contains("collection") : nullptr;
  if (collection == nullptr || !collection->is_array()) return 0;
  for (const auto& element : collection->get_array()) {
    const auto* entry = element.if_object();
    if (entry == nullptr) continue;
    if (const auto* sys = entry->if_contains("system_playlist")) {
      if (auto p = tolvena::SystemPlaylist::from_value(*sys)) {
        FUZZ_CHECK(tolvena::info_from_playlist(*p).urn == p->urn);
      }
    }
    if (const auto* user = entry->if_contains("playlist")) {
      if (auto p = tolvena::UserPlaylist::from_value(*user)) {
        const auto info = tolvena::info_from_playlist(*p);
        FUZZ_CHECK(info.trackCount == std::min<std::uint64_t>(p->track_count, UINT32_MAX));
      }
    }
  }
  return 0;
}
