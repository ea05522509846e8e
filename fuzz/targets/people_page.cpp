// The pages of people and of playlists (followings, people and playlist
// search, a person's playlists) and of followed ids, down to the rows shown.
#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = tolvena::fuzz::text(data, size);
  if (auto users = trackwire::convert_users(body)) {
    for (const auto& u : *users) (void)tolvena::info_from_user(u);
  } else {
    FUZZ_CHECK(!users.error().chain().empty());
  }
  if (auto playlists = trackwire::convert_playlists(body)) {
    for (const auto& p : *playlists) (void)tolvena::info_from_playlist(p);
  } else {
    FUZZ_CHECK(!playlists.error().chain().empty());
  }
  if (auto ids = trackwire::convert_ids(body); !ids) FUZZ_CHECK(!ids.error().chain().empty());
  return 0;
}
