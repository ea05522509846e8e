#pragma once
// The now-playing backend on MPRIS 2: publishes `org.mpris.MediaPlayer2.tolvena`
// on the session bus (title, artist, length, artwork, status, position) and turns
// the desktop's media controls into `MediaCommand`s. D-Bus calls are served on a
// GLib loop thread of its own. The artwork is a local file it is given.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tolvena/pal/now_playing_backend.hpp"

namespace tolvena::platform {

class MprisNowPlaying : public NowPlayingBackend {
 public:
  static constexpr const char* kBusName = "org.mpris.MediaPlayer2.tolvena";

  // Returns at once; on its loop thread it connects to the session bus and
  // takes the bus name (or, when another instance holds it, `kBusName` +
  // ".instance{pid}"). Without a session bus it logs a warning and only keeps
  // its state.
  static std::shared_ptr<MprisNowPlaying> create();

  // The raise handler (NowPlayingBackend) runs on the D-Bus thread.
  // The bus name held; empty when not on a bus. Waits for the connection.
  virtual std::string bus_name() const = 0;
};

}  // namespace tolvena::platform
