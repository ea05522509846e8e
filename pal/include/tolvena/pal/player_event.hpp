#pragma once
// What an audio backend reports to its sink.

#include <cstdint>
#include <string>
#include <variant>

#include "tolvena/pal/track_info.hpp"

namespace tolvena {

namespace player_event {
// The playing flag changed; true while the playback rate is above zero.
struct stateChanged {
  bool playing = false;
  friend bool operator==(const stateChanged&, const stateChanged&) = default;
};
// Current position, sent periodically while playing.
struct position {
  std::uint64_t posMs = 0;
  friend bool operator==(const position&, const position&) = default;
};
// The item's duration became known; only positive, finite durations are sent.
struct duration {
  std::uint64_t durMs = 0;
  friend bool operator==(const duration&, const duration&) = default;
};
// The backend has taken over this track; sent before the stream loads.
struct trackChanged {
  TrackInfo track;
  friend bool operator==(const trackChanged&, const trackChanged&) = default;
};
// The volume now in effect, 0.0 to 1.0.
struct volumeChanged {
  double volume = 0;
  friend bool operator==(const volumeChanged&, const volumeChanged&) = default;
};
// The current item played to its end.
struct endOfStream {
  friend bool operator==(const endOfStream&, const endOfStream&) = default;
};
// Loading or playback failed; the text is shown unchanged. `mediaRefused`
// marks a media server that refused or no longer knows the item's address
// (signed stream addresses expire), as opposed to media that does not play;
// then `posMs` is where the item was, or where a seek was taking it, and
// `wasPlaying` whether it was meant to play.
struct error {
  std::string message;
  bool mediaRefused = false;
  std::uint64_t posMs = 0;
  bool wasPlaying = false;
  friend bool operator==(const error&, const error&) = default;
};
}  // namespace player_event

using PlayerEvent =
    std::variant<player_event::stateChanged, player_event::position, player_event::duration,
                 player_event::trackChanged, player_event::volumeChanged, player_event::endOfStream,
                 player_event::error>;

}  // namespace tolvena
