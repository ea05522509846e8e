#include "tolvena/core/viewmodel/stream.hpp"

namespace tolvena {
namespace {

constexpr const char* kTarget = "tolvena_core::viewmodel::stream";

}  // namespace

void StreamViewModel::dispatch(StreamCmd cmd) {
  if (std::holds_alternative<stream_cmd::loadMore>(cmd)) {
    load_more(
        kTarget, &StreamState::tracks,
        [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
          return sc->stream_page(std::move(next));
        },
        shared_from_this());
    return;
  }
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<SoundCloud::TrackPage>(
      shared_from_this(), kTarget, "stream refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return sc->stream_page(std::nullopt); },
      [this](StreamState& s, SoundCloud::TrackPage&& page) {
        start_new_list(s);
        s.tracks = track_infos(page.tracks);
        s.more.next = std::move(page.next_path);
      },
      *epoch));
}

}  // namespace tolvena
