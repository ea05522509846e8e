#pragma once
// How long the current track has been heard, to tell when it counts as
// played for the history: heard for `HistoryViewModel::kHeardMs`, or to its
// end. A seek is not hearing: only small steps forward while playing count.

#include <cstdint>
#include <optional>

#include "tolvena/core/viewmodel/history.hpp"
#include "tolvena/core/viewmodel/player.hpp"

namespace tolvena {

class PlayTally {
 public:
  // The track this state makes played, once per play; `ended` when the
  // state reports the track's end.
  std::optional<TrackInfo> on_state(const PlayerState& p, bool ended) {
    const std::uint64_t id = p.current ? p.current->id : 0;
    if (id != track_id_) restart(id, p.posMs);
    std::optional<TrackInfo> played;
    if (p.playing && p.posMs > last_pos_ && p.posMs - last_pos_ <= kLargestStepMs)
      heard_ms_ += p.posMs - last_pos_;
    last_pos_ = p.posMs;
    if (p.current && !counted_ && (ended || heard_ms_ >= HistoryViewModel::kHeardMs)) {
      counted_ = true;
      played = p.current;
    }
    if (ended) restart(id, 0);  // a repeat hears it anew
    return played;
  }

 private:
  // Position ticks come a few times a second; a longer step is a seek.
  static constexpr std::uint64_t kLargestStepMs = 3000;

  void restart(std::uint64_t id, std::uint64_t pos) {
    track_id_ = id;
    last_pos_ = pos;
    heard_ms_ = 0;
    counted_ = false;
  }

  std::uint64_t track_id_ = 0;
  std::uint64_t last_pos_ = 0;
  std::uint64_t heard_ms_ = 0;
  bool counted_ = false;
};

}  // namespace tolvena
