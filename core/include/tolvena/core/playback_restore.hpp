#pragma once
// The previous run's queue, rebuilt from the saved track ids at start-up.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tolvena/core/api/records.hpp"
#include "tolvena/core/records.hpp"

namespace tolvena {

struct RestoredPlaybackState {
  TrackList tracks;  // never empty
  std::optional<std::uint32_t> currentIndex;
  std::uint64_t posMs = 0;  // as saved, even when the current entry was chosen another way
  friend bool operator==(const RestoredPlaybackState&, const RestoredPlaybackState&) = default;
};

// Implemented by the shell; called at most once, from a worker thread, and
// only when there is something to restore.
class PlaybackRestoreObserver {
 public:
  virtual ~PlaybackRestoreObserver() = default;
  virtual void on_restored(const RestoredPlaybackState& state) = 0;
};

// Rebuilds the queue from saved ids and the tracks the service returned:
// saved order, first occurrence of each id, missing ids skipped. The current
// entry is the saved track id's first position, else the saved index when in
// range, else none. Nothing when no track is left.
std::optional<RestoredPlaybackState> rebuild_queue(const std::vector<std::uint64_t>& queue_ids,
                                                   std::map<std::uint64_t, Track> tracks,
                                                   std::optional<std::uint64_t> current_index,
                                                   std::optional<std::uint64_t> current_track_id,
                                                   std::uint64_t pos_ms);

}  // namespace tolvena
