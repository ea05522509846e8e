#include "tolvena/core/playback/saved_queue.hpp"

#include <algorithm>

namespace tolvena {
namespace {

const char* repeat_word(Repeat repeat) {
  switch (repeat) {
    case Repeat::all:
      return "all";
    case Repeat::one:
      return "one";
    case Repeat::off:
      break;
  }
  return "off";
}

Repeat repeat_of(const std::string& word) {
  if (word == "all") return Repeat::all;
  if (word == "one") return Repeat::one;
  return Repeat::off;
}

}  // namespace

persistence::State saved_state(const PlayQueue& queue, std::uint64_t pos_ms) {
  const auto& view = queue.view();
  persistence::State state;
  state.queue_ids.reserve(view.order.size());
  for (auto key : view.order) state.queue_ids.push_back(view.entries[key].id);
  if (auto track = queue.current_track()) {
    state.current_index = view.current;
    state.current_track_id = track->id;
    state.pos_ms = pos_ms;
  }
  if (queue.shuffled()) {
    auto positions = queue.unshuffled_positions();
    state.unshuffled = std::vector<std::uint64_t>(positions.begin(), positions.end());
  }
  state.repeat = repeat_word(queue.repeat());
  if (view.autoplayFrom < view.order.size()) state.autoplay_from = view.autoplayFrom;
  return state;
}

std::optional<PlayQueue::Saved> rebuild_queue(const persistence::State& saved,
                                              const std::map<std::uint64_t, Track>& tracks) {
  PlayQueue::Saved out;
  // Where each saved position went; nothing for a track the service no
  // longer has.
  std::vector<std::optional<std::uint32_t>> moved(saved.queue_ids.size());
  for (std::size_t i = 0; i < saved.queue_ids.size(); ++i) {
    auto it = tracks.find(saved.queue_ids[i]);
    if (it == tracks.end()) continue;
    moved[i] = static_cast<std::uint32_t>(out.entries.size());
    out.entries.push_back(info_from_track(it->second));
  }
  if (out.entries.empty()) return std::nullopt;

  const auto saved_index = saved.current_index && *saved.current_index < moved.size()
                               ? moved[*saved.current_index]
                               : std::nullopt;
  if (saved.current_track_id) {
    if (saved_index && out.entries[*saved_index].id == *saved.current_track_id) {
      out.current = saved_index;
    } else {
      auto it = std::find_if(out.entries.begin(), out.entries.end(),
                             [&](const TrackInfo& t) { return t.id == *saved.current_track_id; });
      if (it != out.entries.end())
        out.current = static_cast<std::uint32_t>(it - out.entries.begin());
    }
  }
  if (!out.current) out.current = saved_index;

  out.autoplayFrom = static_cast<std::uint32_t>(out.entries.size());
  if (saved.autoplay_from) {
    out.autoplayFrom = static_cast<std::uint32_t>(
        std::count_if(moved.begin(),
                      moved.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                          *saved.autoplay_from, moved.size())),
                      [](const auto& m) { return m.has_value(); }));
  }
  if (saved.unshuffled) {
    out.shuffled = true;
    for (auto p : *saved.unshuffled) {
      if (p < moved.size() && moved[p]) out.unshuffled.push_back(*moved[p]);
    }
  }
  out.repeat = repeat_of(saved.repeat);
  return out;
}

}  // namespace tolvena
