#pragma once
// The player: the current track, play state, position, duration, volume and
// the last error, each a property with its own change signal, so a position
// tick (four a second) re-evaluates only what shows the position. Adds the
// debounced seek and holds the shown position steady while the position
// slider is dragged and for a short while after.
//
// The audio system starts on the background lane (GStreamer's start-up
// reads its plugin registry); commands sent before it is up wait.
//
// While the main window is hidden or minimised, position ticks are kept
// without a signal, so nothing lays the player bar out four times a second
// for nobody; the latest position is signalled when the window shows again.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <chrono>
#include <optional>

#include "bridge.hpp"
#include "clock.hpp"
#include "tolvena/core/viewmodel/player.hpp"
#include "track_flags.hpp"

namespace tolvena::app {

class PlayerBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
  Q_PROPERTY(quint64 currentId READ currentId NOTIFY currentChanged)
  Q_PROPERTY(QString title READ title NOTIFY currentChanged)
  Q_PROPERTY(QString artist READ artist NOTIFY currentChanged)
  Q_PROPERTY(QString artworkUrl READ artworkUrl NOTIFY currentChanged)
  Q_PROPERTY(QString permalinkUrl READ permalinkUrl NOTIFY currentChanged)
  Q_PROPERTY(bool preview READ preview NOTIFY currentChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
  Q_PROPERTY(double posMs READ posMs NOTIFY posMsChanged)
  Q_PROPERTY(double durMs READ durMs NOTIFY durMsChanged)
  Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
  Q_PROPERTY(bool currentLiked READ currentLiked NOTIFY currentFlagsChanged)
  Q_PROPERTY(bool currentReposted READ currentReposted NOTIFY currentFlagsChanged)

 public:
  // How long after a drag ends the dragged position still wins.
  static constexpr std::chrono::milliseconds kScrubberTailQuiet{600};
  // Only the last of a burst of seeks closer than this reaches the core.
  static constexpr std::chrono::milliseconds kSeekDebounce{80};

  PlayerBridge(Clock& clock, TrackFlags* flags, QObject* parent);
  ~PlayerBridge() override;

  // Called with the view model made on the lane, and the backend it drives
  // (kept only to end their mutual hold when the bridge goes).
  void attach(std::shared_ptr<PlayerViewModel> vm, std::shared_ptr<PlayerBackend> backend);

  bool hasCurrent() const { return state_.current.has_value(); }
  quint64 currentId() const { return state_.current ? state_.current->id : 0; }
  QString title() const;
  QString artist() const;
  QString artworkUrl() const;
  QString permalinkUrl() const;
  bool preview() const { return state_.current && state_.current->preview; }
  bool playing() const { return state_.playing; }
  // Milliseconds as doubles: QML numbers, exact far beyond any track length.
  double posMs() const { return static_cast<double>(state_.posMs); }
  double durMs() const { return static_cast<double>(state_.durMs); }
  double volume() const { return state_.volume; }
  // Whether the current track is liked and reposted (the player bar's buttons).
  bool currentLiked() const { return state_.current && flags_->liked(state_.current->id); }
  bool currentReposted() const { return state_.current && flags_->reposted(state_.current->id); }
  const PlayerState& state() const { return state_; }
  // The view model once attached, else null.
  const std::shared_ptr<PlayerViewModel>& vm() const { return bridge_.vm(); }

  Q_INVOKABLE void togglePlay();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void setVolume(double volume);
  // Shows `ms` at once and sends it to the core once seeks pause for 80 ms.
  Q_INVOKABLE void seek(double ms);
  // The position slider's drag hooks.
  Q_INVOKABLE void scrubStarted();
  Q_INVOKABLE void scrubEnded();

  void play_track_id(std::uint64_t id);
  void advance_to_track_id(std::uint64_t id);
  void prepare_track_id(std::uint64_t id, std::uint64_t pos_ms);
  void dispatch(PlayerCmd cmd);

  // Whether anything shows the position; see above.
  void set_position_shown(bool shown);
  // Shows the position while `window` is visible and not minimised.
  void follow_window(QWindow* window);

 signals:
  void currentChanged();
  void playingChanged();
  void posMsChanged();
  void durMsChanged();
  void volumeChanged();
  void currentFlagsChanged();
  // After every stored state, with that state.
  void stored(const tolvena::PlayerState& state);

 private:
  void store(PlayerState s);
  void set_state(PlayerState s);

  Clock& clock_;
  TrackFlags* flags_;
  PlayerState state_;
  std::unique_ptr<Timer> seek_debounce_;
  bool scrubbing_ = false;
  std::optional<Clock::Instant> scrub_ended_at_;
  std::optional<std::uint64_t> drag_pos_ms_;  // never cleared once set
  bool position_shown_ = true;
  bool position_held_ = false;  // a tick arrived while not shown
  std::shared_ptr<PlayerBackend> backend_;
  Bridge<PlayerViewModel> bridge_;
};

}  // namespace tolvena::app
