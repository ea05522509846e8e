#pragma once
// What the desktop's media controls (media keys, now-playing display) ask for.

#include <cstdint>
#include <variant>

namespace tolvena {

// What repeats, in the desktop's terms: nothing, the track, the whole list.
enum class LoopStatus : std::uint8_t { none, track, playlist };

namespace media_command {
struct play {
  friend bool operator==(const play&, const play&) = default;
};
struct pause {
  friend bool operator==(const pause&, const pause&) = default;
};
struct togglePlay {
  friend bool operator==(const togglePlay&, const togglePlay&) = default;
};
struct stop {
  friend bool operator==(const stop&, const stop&) = default;
};
struct next {
  friend bool operator==(const next&, const next&) = default;
};
struct previous {
  friend bool operator==(const previous&, const previous&) = default;
};
// Seek to an absolute position.
struct seekMs {
  std::uint64_t ms = 0;
  friend bool operator==(const seekMs&, const seekMs&) = default;
};
// Set the volume, 0.0 to 1.0.
struct setVolume {
  double volume = 0;
  friend bool operator==(const setVolume&, const setVolume&) = default;
};
struct setShuffle {
  bool on = false;
  friend bool operator==(const setShuffle&, const setShuffle&) = default;
};
struct setLoop {
  LoopStatus loop = LoopStatus::none;
  friend bool operator==(const setLoop&, const setLoop&) = default;
};
}  // namespace media_command

using MediaCommand =
    std::variant<media_command::play, media_command::pause, media_command::togglePlay,
                 media_command::stop, media_command::next, media_command::previous,
                 media_command::seekMs, media_command::setVolume, media_command::setShuffle,
                 media_command::setLoop>;

}  // namespace tolvena
