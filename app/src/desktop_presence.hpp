#pragma once
// How playback shows on the desktop, each part following the playback
// state as the playback bridge stores it: the now-playing display and media
// keys (MPRIS), the idle inhibition that keeps the computer awake while
// music plays, and a notification of each new track while nobody looks at
// the window. The track's artwork comes from the artwork store as a local
// file. The platform's objects return at once; their D-Bus calls follow on
// threads of their own.

#include <QObject>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "playback_bridge.hpp"
#include "tolvena/core/artwork/artwork_store.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/pal/now_playing_backend.hpp"
#include "weak_main.hpp"

namespace tolvena::app {

class DesktopPresence : public QObject {
  Q_OBJECT

 public:
  // The desktop features the environment may turn off (TOLVENA_NOTIFY,
  // TOLVENA_IDLE_INHIBIT).
  struct Wanted {
    bool notify = true;
    bool idle_inhibit = true;
  };
  // How long a track's notification waits for its artwork before it goes
  // without.
  static constexpr std::chrono::milliseconds kNotifyArtworkWait{3000};

  // Shows the state on `now_playing` from now on, with artwork from `artwork`.
  DesktopPresence(PlaybackBridge* playback, std::shared_ptr<NowPlayingBackend> now_playing,
                  std::shared_ptr<ArtworkStore> artwork, Wanted wanted, QObject* parent = nullptr);
  ~DesktopPresence() override;
  // Lets the desktop's idle go ahead (at quit).
  void release_idle();

 private:
  void on_state(const PlaybackState& s);
  void show_now_playing(const PlaybackState& s);
  void show_artwork(const TrackInfo& track);
  void hold_idle(bool playing);
  void notify_track_start(const PlaybackState& s);
  // Shows the pending notice when it is still notice number `notice`.
  void notify_pending(std::uint64_t notice, std::optional<std::filesystem::path> artwork);

  PlaybackBridge* playback_;
  std::shared_ptr<NowPlayingBackend> now_playing_;
  std::shared_ptr<ArtworkStore> artwork_;
  std::shared_ptr<WeakMain> weak_ = std::make_shared<WeakMain>(this);
  // The track and artwork address the now-playing display was last given.
  std::optional<std::pair<std::uint64_t, std::optional<std::string>>> artwork_for_;
  Wanted wanted_;
  std::shared_ptr<IdleInhibitor> idle_inhibitor_ = make_idle_inhibitor();  // makes no calls
  bool idle_held_ = false;
  std::shared_ptr<Notifications> notifications_ = make_notifications();  // makes no calls
  std::optional<std::uint64_t> started_track_id_;  // the last track seen starting
  // A started track's notification waiting for its artwork, and its number.
  std::optional<TrackInfo> pending_notice_;
  std::uint64_t notices_ = 0;
};

}  // namespace tolvena::app
