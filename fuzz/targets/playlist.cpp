// A playlist ("/playlists/{id}", and what a write to one answers): the strict
// playlist record, and leniently what its owner edits, with the ids of its
// "tracks" (full tracks and stubs alike) that the tracks are fetched by.
#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tolvena::fuzz::text(data, size);
  auto playlist = trackwire::convert_result<trackwire::Playlist>(text);
  if (!playlist) FUZZ_CHECK(!playlist.error().chain().empty());
  auto doc = trackwire::parse_json(text);
  if (!doc) return 0;
  const auto editable = tolvena::EditablePlaylist::from_value(*doc);
  if (!editable) return 0;
  // Every id the playlist lists goes into what a write sends back, in order.
  FUZZ_CHECK(editable->content.trackIds == tolvena::playlist_track_ids(*doc));
  FUZZ_CHECK(editable->content.title == editable->playlist.title);
  FUZZ_CHECK(editable->content.isPublic == editable->playlist.is_public);
  return 0;
}
