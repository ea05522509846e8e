#include "tolvena/core/viewmodel/stream.hpp"

namespace tolvena {

void StreamViewModel::dispatch(StreamCmd) {
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<std::vector<Track>>(
      shared_from_this(), "tolvena_core::viewmodel::stream", "stream refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return sc->stream(); },
      [](StreamState& s, std::vector<Track>&& tracks) { s.tracks = track_infos(tracks); }, *epoch));
}

}  // namespace tolvena
