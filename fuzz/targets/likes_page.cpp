// A likes page ("/users/{id}/likes"): each collection element read as a track
// or playlist like (an unreadable one is skipped), liked tracks converted.
#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = trackwire::parse_document(tolvena::fuzz::text(data, size));
  if (!doc) return 0;
  const auto* root = doc->value().if_object();
  const auto* collection = root != nullptr ? root->if_contains("collection") : nullptr;
  if (collection == nullptr || !collection->is_array()) return 0;
  for (const auto& element : collection->get_array()) {
    auto like = trackwire::read_like_item(element);
    if (!like) continue;
    if (auto* track = std::get_if<trackwire::TrackLike>(&*like)) {
      const auto id = track->track.id;
      const auto info = tolvena::info_from_track(tolvena::Track::from_raw(std::move(track->track)));
      FUZZ_CHECK(info.id == id);
    }
  }
  return 0;
}
