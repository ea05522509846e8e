#pragma once
// The desktop's now-playing display and media keys.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "tolvena/pal/media_command.hpp"
#include "tolvena/pal/sinks.hpp"
#include "tolvena/pal/track_info.hpp"

namespace tolvena {

class NowPlayingBackend {
 public:
  virtual ~NowPlayingBackend() = default;
  // The first sink attached stays; later calls are ignored.
  virtual void attach(std::shared_ptr<MediaCommandSink> sink) = 0;
  // A different track (by id) resets the shown position, duration and artwork.
  virtual void set_track(TrackInfo track) = 0;
  // The current track's artwork as a local image file; nothing shows none.
  // The caller downloads it: the backend only shows it.
  virtual void set_artwork(std::optional<std::filesystem::path> file) = 0;
  virtual void set_playing(bool playing) = 0;
  virtual void set_position_ms(std::uint64_t ms) = 0;
  virtual void set_duration_ms(std::uint64_t ms) = 0;
  virtual void set_volume(double volume) = 0;
  // Whether the queue is shuffled and what repeats.
  virtual void set_modes(bool shuffle, LoopStatus loop) = 0;
  // Whether the queue has a playable track after and before the current one,
  // so the desktop's controls can grey out a move that would do nothing.
  virtual void set_queue_moves(bool can_go_next, bool can_go_previous) = 0;
  // Removes the now-playing information entirely.
  virtual void clear_track() = 0;
  // Called on the backend's own thread when the desktop asks to bring the
  // player's window forward. Backends without such a request ignore it.
  virtual void set_raise_handler(std::function<void()> /*handler*/) {}
};

}  // namespace tolvena
