// A playlist ("/playlists/{id}"): the strict playlist record, and the ids of
// its "tracks" (full tracks and stubs alike) that the tracks are fetched by.
#include "fuzz_support.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto playlist = trackwire::convert_result<trackwire::Playlist>(tolvena::fuzz::text(data, size));
  if (!playlist) FUZZ_CHECK(!playlist.error().chain().empty());
  return 0;
}
