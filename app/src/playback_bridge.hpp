#pragma once
// What plays, for the window: the playback session's state as properties
// with their own change signals (so a position tick, four a second,
// re-evaluates only what shows the position), the queue as a list model, and
// the session's commands, which QML calls by track id and entry key. Adds
// the debounced seek and holds the shown position steady while the position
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
#include <QString>
#include <QWindow>
#include <chrono>
#include <optional>

#include "bridge.hpp"
#include "clock.hpp"
#include "current_moments.hpp"
#include "tolvena/core/playback/session.hpp"
#include "track_flags.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {

class PlaybackBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
  Q_PROPERTY(quint64 currentId READ currentId NOTIFY currentChanged)
  Q_PROPERTY(QString title READ title NOTIFY currentChanged)
  Q_PROPERTY(QString artist READ artist NOTIFY currentChanged)
  // The uploader's user id, for their page; 0 when not known.
  Q_PROPERTY(quint64 artistId READ artistId NOTIFY currentChanged)
  Q_PROPERTY(QString artworkUrl READ artworkUrl NOTIFY currentChanged)
  Q_PROPERTY(QString permalinkUrl READ permalinkUrl NOTIFY currentChanged)
  Q_PROPERTY(bool preview READ preview NOTIFY currentChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
  Q_PROPERTY(double posMs READ posMs NOTIFY posMsChanged)
  Q_PROPERTY(double durMs READ durMs NOTIFY durMsChanged)
  Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
  Q_PROPERTY(bool currentLiked READ currentLiked NOTIFY currentFlagsChanged)
  Q_PROPERTY(bool currentReposted READ currentReposted NOTIFY currentFlagsChanged)
  Q_PROPERTY(tolvena::app::TrackListModel* queue READ queue CONSTANT)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY queueChanged)
  Q_PROPERTY(bool hasNext READ hasNext NOTIFY queueChanged)
  Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY queueChanged)
  Q_PROPERTY(bool canUndoClear READ canUndoClear NOTIFY queueChanged)
  Q_PROPERTY(bool shuffle READ shuffle NOTIFY modesChanged)
  Q_PROPERTY(QString repeat READ repeat NOTIFY modesChanged)
  Q_PROPERTY(bool autoplay READ autoplay NOTIFY modesChanged)
  // The current track's waveform and comments, for the seek bar.
  Q_PROPERTY(tolvena::app::CurrentMoments* moments READ moments CONSTANT)
  Q_PROPERTY(bool showComments READ showComments NOTIFY showCommentsChanged)

 public:
  // How long after a drag ends the dragged position still wins.
  static constexpr std::chrono::milliseconds kScrubberTailQuiet{600};
  // Only the last of a burst of seeks closer than this reaches the core.
  static constexpr std::chrono::milliseconds kSeekDebounce{80};

  PlaybackBridge(Clock& clock, TrackFlags* flags, QObject* parent);
  ~PlaybackBridge() override;

  // Called with the session made on the lane, and the backend it drives
  // (kept only to end their mutual hold when the bridge goes).
  void attach(std::shared_ptr<PlaybackSession> session, std::shared_ptr<PlayerBackend> backend);

  bool hasCurrent() const { return player().current.has_value(); }
  quint64 currentId() const { return player().current ? player().current->id : 0; }
  QString title() const;
  QString artist() const;
  quint64 artistId() const { return player().current ? player().current->artistId : 0; }
  QString artworkUrl() const;
  QString permalinkUrl() const;
  bool preview() const { return player().current && player().current->preview; }
  bool playing() const { return player().playing; }
  // Milliseconds as doubles: QML numbers, exact far beyond any track length.
  double posMs() const { return static_cast<double>(player().posMs); }
  double durMs() const { return static_cast<double>(player().durMs); }
  double volume() const { return player().volume; }
  // Whether the current track is liked and reposted (the player bar's buttons).
  bool currentLiked() const { return player().current && flags_->liked(player().current->id); }
  bool currentReposted() const {
    return player().current && flags_->reposted(player().current->id);
  }
  TrackListModel* queue() { return &queue_; }
  // -1 when there is no current entry.
  int currentIndex() const {
    return state_.queue.current ? static_cast<int>(*state_.queue.current) : -1;
  }
  bool hasNext() const { return state_.hasNext; }
  bool hasPrevious() const { return state_.hasPrevious; }
  bool canUndoClear() const { return state_.canUndoClear; }
  bool shuffle() const { return state_.shuffle; }
  // "off", "all" or "one".
  QString repeat() const;
  bool autoplay() const { return state_.autoplay; }
  CurrentMoments* moments() { return &moments_; }
  bool showComments() const { return state_.showComments; }
  const PlaybackState& state() const { return state_; }
  const PlayerState& player() const { return state_.player; }
  // The session once attached, else null.
  const std::shared_ptr<PlaybackSession>& session() const { return bridge_.vm(); }

  // Playing from a list: the list becomes the queue, from the first row of
  // the track. A queue row: that entry.
  Q_INVOKABLE void playFrom(tolvena::app::TrackListModel* list, quint64 trackId);
  Q_INVOKABLE void playEntry(quint64 entryKey);
  Q_INVOKABLE void next();
  Q_INVOKABLE void previous();
  // One track of a list, or all of it, right after the current track, or
  // after the last one the person queued.
  Q_INVOKABLE void playNext(tolvena::app::TrackListModel* list, quint64 trackId);
  Q_INVOKABLE void addToQueue(tolvena::app::TrackListModel* list, quint64 trackId);
  // `start_ms`: where in that track to start.
  void play_tracks(TrackList tracks, std::uint64_t track_id, std::uint64_t start_ms = 0);
  void play_next(TrackList tracks);
  void add_to_queue(TrackList tracks);
  Q_INVOKABLE void removeEntry(quint64 entryKey);
  Q_INVOKABLE void moveEntry(quint64 entryKey, int position);
  // Alt+Up and Alt+Down: one row up or down.
  Q_INVOKABLE void moveEntryBy(quint64 entryKey, int rows);
  Q_INVOKABLE void clearQueue();
  Q_INVOKABLE void undoClear();
  Q_INVOKABLE void setShuffle(bool on);
  // Off, all, one, off again.
  Q_INVOKABLE void cycleRepeat();
  void set_repeat(Repeat repeat);
  Q_INVOKABLE void setAutoplay(bool on);
  // The View menu's switch; the session saves it.
  Q_INVOKABLE void setShowComments(bool on);

  Q_INVOKABLE void togglePlay();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void setVolume(double volume);
  // Shows `ms` at once and sends it to the core once seeks pause for 80 ms.
  Q_INVOKABLE void seek(double ms);
  // The position slider's drag hooks.
  Q_INVOKABLE void scrubStarted();
  Q_INVOKABLE void scrubEnded();
  void control(PlayerCmd cmd);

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
  void queueChanged();
  void modesChanged();
  void showCommentsChanged();
  // After every stored state, with that state: what observes playback
  // (the desktop's now-playing display, idle inhibition, notifications).
  void stored(const tolvena::PlaybackState& state);
  // A track could not play: one sentence for the person.
  void failed(const QString& message);
  // The queue was cleared and can be brought back for a while.
  void cleared();

 private:
  void dispatch(PlaybackCmd cmd);
  void store(PlaybackState s);
  void set_player(PlayerState p);
  std::optional<std::uint32_t> position_of(quint64 entry_key) const;

  Clock& clock_;
  TrackFlags* flags_;
  TrackListModel queue_;
  CurrentMoments moments_;
  PlaybackState state_;
  std::unique_ptr<Timer> seek_debounce_;
  bool scrubbing_ = false;
  std::optional<Clock::Instant> scrub_ended_at_;
  std::optional<std::uint64_t> drag_pos_ms_;  // never cleared once set
  bool position_shown_ = true;
  bool position_held_ = false;  // a tick arrived while not shown
  std::uint64_t errors_seen_ = 0;
  std::shared_ptr<PlayerBackend> backend_;
  Bridge<PlaybackSession> bridge_;
};

}  // namespace tolvena::app
