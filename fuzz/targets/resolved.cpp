// What "/resolve" answers: a track, a person or a playlist by its "kind",
// converted as an opened link shows it.
#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto item = trackwire::convert_result<trackwire::SearchItem>(tolvena::fuzz::text(data, size));
  if (!item) {
    FUZZ_CHECK(!item.error().chain().empty());
    return 0;
  }
  if (auto* raw = std::get_if<trackwire::RawTrack>(&*item))
    (void)tolvena::info_from_track(tolvena::Track::from_raw(std::move(*raw)));
  else if (auto* user = std::get_if<trackwire::FullUser>(&*item))
    (void)tolvena::info_from_user(*user);
  else
    (void)tolvena::info_from_playlist(std::get<trackwire::Playlist>(*item));
  return 0;
}
