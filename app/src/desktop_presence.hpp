#pragma once
// How playback shows on the desktop, each part following the playback
// state as the playback bridge stores it: the now-playing display and media
// keys (MPRIS), the idle inhibition that keeps the computer awake while
// music plays, and a notification of each new track while nobody looks at
// the window. The platform's objects return at once; their D-Bus calls follow
// on threads of their own.

#include <QObject>
#include <memory>
#include <optional>

#include "playback_bridge.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/pal/now_playing_backend.hpp"

namespace tolvena::app {

class DesktopPresence : public QObject {
  Q_OBJECT

 public:
  // Shows the state on `now_playing` from now on.
  DesktopPresence(PlaybackBridge* playback, std::shared_ptr<NowPlayingBackend> now_playing,
                  QObject* parent = nullptr);
  // Lets the desktop's idle go ahead (at quit).
  void release_idle();

 private:
  void on_state(const PlaybackState& s);
  void show_now_playing(const PlaybackState& s);
  void hold_idle(bool playing);
  void notify_track_start(const PlaybackState& s);

  PlaybackBridge* playback_;
  std::shared_ptr<NowPlayingBackend> now_playing_;
  std::shared_ptr<IdleInhibitor> idle_inhibitor_ = make_idle_inhibitor();  // makes no calls
  bool idle_held_ = false;
  std::shared_ptr<Notifications> notifications_ = make_notifications();  // makes no calls
  std::optional<std::uint64_t> started_track_id_;  // the last track seen starting
};

}  // namespace tolvena::app
