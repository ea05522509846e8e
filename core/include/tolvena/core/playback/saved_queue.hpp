#pragma once
// The play queue as `state.json` keeps it, and the queue made from it again
// once the saved track ids have been looked up.

#include <cstdint>
#include <map>
#include <optional>

#include "tolvena/core/api/service_types.hpp"
#include "tolvena/core/persistence/state_and_settings.hpp"
#include "tolvena/core/playback/play_queue.hpp"

namespace tolvena {

// What to save of `queue`, with the position of its current track.
persistence::State saved_state(const PlayQueue& queue, std::uint64_t pos_ms);

// The saved queue with the tracks the service still has, in saved order; a
// track queued twice comes back twice. The current entry is the saved
// index when it still holds the saved track, else the first entry of that
// track, else the saved index's entry when it is still there, else none.
// Shuffle, repeat and autoplay's part follow the entries that came back.
// Nothing when no track is left.
std::optional<PlayQueue::Saved> rebuild_queue(const persistence::State& saved,
                                              const std::map<std::uint64_t, Track>& tracks);

}  // namespace tolvena
