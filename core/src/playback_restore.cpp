/*
 * Turns a saved queue of track ids and a map of loaded tracks into a restored playback state,
 * dropping ids with no track and later repeats of an id. It picks the current position by track id
 * first and by saved index second, and gives no state at all when no track survives.
 */
#include "tolvena/core/playback_restore.hpp"

#include <algorithm>

namespace tolvena {

// `tracks` is a by-value map, so `extract` empties only this function's own copy, and a repeated
// id finds nothing the second time.
std::optional<RestoredPlaybackState> rebuild_queue(const std::vector<std::uint64_t>& queue_ids,
                                                   std::map<std::uint64_t, Track> tracks,
                                                   std::optional<std::uint64_t> current_index,
                                                   std::optional<std::uint64_t> current_track_id,
                                                   std::uint64_t pos_ms) {
  std::vector<TrackInfo> rebuilt;
  rebuilt.reserve(queue_ids.size());
  for (auto id : queue_ids) {
    // Taking the track out keeps only an id's first position.
    auto node = tracks.extract(id);
    if (node) rebuilt.push_back(info_from_track(node.mapped()));
  }
  // An empty result means there is nothing to restore, not an empty queue.
  if (rebuilt.empty()) return std::nullopt;
  std::optional<std::uint32_t> index;
  // The id is tried first because dropped tracks shift positions: ids [5,7,9] with 7 missing
  // rebuild as [5,9], so a saved index of 2 is out of range, while id 9 is found at 1.
  if (current_track_id) {
    auto it = std::find_if(rebuilt.begin(), rebuilt.end(),
                           [&](const TrackInfo& t) { return t.id == *current_track_id; });
    if (it != rebuilt.end()) index = static_cast<std::uint32_t>(it - rebuilt.begin());
  }
  // The saved index is used only when it still fits. Otherwise `index` stays empty, and the queue
  // and `pos_ms` are still returned.
  if (!index && current_index && *current_index < rebuilt.size())
    index = static_cast<std::uint32_t>(*current_index);
  return RestoredPlaybackState{std::move(rebuilt), index, pos_ms};
}

}  // namespace tolvena
