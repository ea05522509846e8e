#pragma once
// The two receivers of what the platform produces. Both may be called on any
// thread; no backend holds its own lock while calling one.

#include "tolvena/pal/media_command.hpp"
#include "tolvena/pal/player_event.hpp"

namespace tolvena {

// Receives audio backend events; implemented by the player view model.
class PlayerEventSink {
 public:
  virtual ~PlayerEventSink() = default;
  virtual void on_event(PlayerEvent event) = 0;
};

// Receives media-control commands; implemented by the shell, which hands the
// work to its main thread and returns at once.
class MediaCommandSink {
 public:
  virtual ~MediaCommandSink() = default;
  virtual void on_command(MediaCommand cmd) = 0;
};

}  // namespace tolvena
