#pragma once
// What plays: the one object that owns the play queue and the player
// together. It takes the person's commands, moves on when a track ends or
// fails, skips what cannot play, resolves the next track ahead, repeats and
// shuffles, goes on with related tracks when the queue runs out, loads each
// track's waveform and comments (the next one's ahead, with its stream), and
// keeps the whole across restarts. The queue's current entry is the truth; the
// player follows it. One state is published for the shell.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <variant>

#include "tolvena/core/playback/play_queue.hpp"
#include "tolvena/core/playback/play_tally.hpp"
#include "tolvena/core/playback/track_moments.hpp"
#include "tolvena/core/view_model.hpp"
#include "tolvena/core/viewmodel/player.hpp"

namespace tolvena {

class MomentsLoader;
class HistoryViewModel;

struct PlaybackState {
  QueueView queue;
  bool shuffle = false;
  Repeat repeat = Repeat::off;
  bool autoplay = true;  // the person's switch, saved in the settings
  bool canUndoClear = false;
  bool hasNext = false;  // Next has somewhere to go (autoplay's next included)
  bool hasPrevious = false;
  PlayerState player;  // what sounds, where, how loud, and the last failure
  // The current track's waveform and comments; `trackId` names the track
  // they belong to, which trails `player.current` while they load.
  TrackMoments moments;
  bool showComments = true;  // the person's switch, saved in the settings
  friend bool operator==(const PlaybackState&, const PlaybackState&) = default;
};

namespace playback_cmd {
// A list from a screen becomes the queue, playing from its first track
// with `trackId` (from the first track when none has it).
struct playTracks {
  TrackList tracks;
  std::uint64_t trackId = 0;
  std::uint64_t startMs = 0;  // where in that track to start (a link's "#t=")
};
// A row of the queue plays.
struct playEntry {
  std::uint32_t key = 0;
};
struct next {};
struct previous {};
struct playNext {
  TrackList tracks;
};
struct addToQueue {
  TrackList tracks;
};
struct remove {
  std::uint32_t key = 0;
};
struct move {
  std::uint32_t key = 0;
  std::uint32_t position = 0;
};
struct clear {};
struct undoClear {};
struct setShuffle {
  bool on = false;
};
struct setRepeat {
  Repeat repeat = Repeat::off;
};
struct setAutoplay {
  bool on = true;
};
struct setShowComments {
  bool on = true;
};
}  // namespace playback_cmd

using PlaybackCmd =
    std::variant<playback_cmd::playTracks, playback_cmd::playEntry, playback_cmd::next,
                 playback_cmd::previous, playback_cmd::playNext, playback_cmd::addToQueue,
                 playback_cmd::remove, playback_cmd::move, playback_cmd::clear,
                 playback_cmd::undoClear, playback_cmd::setShuffle, playback_cmd::setRepeat,
                 playback_cmd::setAutoplay, playback_cmd::setShowComments>;

using PlaybackObserver = Observer<PlaybackState>;

class PlaybackSession : public ViewModelBase<PlaybackState>,
                        public std::enable_shared_from_this<PlaybackSession> {
 public:
  // How long before a track's end the next one is fetched and resolved
  // (and, at the queue's end, related tracks are looked for).
  static constexpr std::chrono::milliseconds kLookAhead{30'000};
  static constexpr std::chrono::milliseconds kSaveInterval{10'000};

  // Makes the player on `backend` (the saved volume applied) and reads the
  // saved autoplay switch. Saves state.json every `save_interval`.
  static std::shared_ptr<PlaybackSession> create(
      std::shared_ptr<Core> core, std::shared_ptr<PlayerBackend> backend,
      std::chrono::milliseconds save_interval = kSaveInterval);

  void dispatch(PlaybackCmd cmd);
  // The transport: play, pause, seek, volume.
  void control(PlayerCmd cmd);

  // Rebuilds the previous run's queue in the background, positioned where it
  // was and paused; a queue made meanwhile wins.
  void restore();
  // Writes state.json and any volume change still waiting without delay
  // (at quit; `Core::settle` waits for it); returns at once.
  void save_now();

  // Public for construction through make_shared; use `create`.
  PlaybackSession(std::shared_ptr<Core> core, std::shared_ptr<PlayerViewModel> player,
                  bool autoplay, bool show_comments);

 private:
  class PlayerFeed;
  void on_player_state(const PlayerState& player);
  // A step of a track's moments loaded; shown when that track is current.
  void on_moments(const TrackMoments& moments);
  // Copies the queue's view into the state; call with `mutex_` held.
  void refresh_locked();
  bool autoplay_ready_locked() const;

  // What the player is asked to do once the lock is let go.
  struct Start {
    std::uint64_t track_id = 0;
    bool by_person = true;
    std::uint64_t start_ms = 0;
  };
  void start(const std::optional<Start>& start);
  void advance(bool at_end);
  void look_ahead();
  static asio::awaitable<void> related_task(std::shared_ptr<PlaybackSession> self,
                                            std::uint64_t generation, std::uint64_t seed_id,
                                            bool advance_after, bool by_person);
  static asio::awaitable<void> restore_task(std::shared_ptr<PlaybackSession> self);
  void schedule_save();
  // Takes the state and writes state.json; only on the core's file strand.
  void save();
  void start_save_loop(std::chrono::milliseconds interval);

  std::shared_ptr<PlayerViewModel> player_;
  std::shared_ptr<MomentsLoader> moments_;  // set once, in `create`
  // Where each track heard goes; set once, in `create`.
  std::shared_ptr<HistoryViewModel> history_;
  PlayTally tally_;  // guarded by mutex_

  mutable std::mutex mutex_;  // guards everything below; taken before the state lock
  PlayQueue queue_;
  std::mt19937_64 random_{std::random_device{}()};
  bool autoplay_ = true;
  bool show_comments_ = true;
  std::uint64_t generation_ = 0;  // grows with every new queue
  // Autoplay: the entry related tracks were last asked for, whether an
  // answer is awaited, whether the queue's end waits for it, and how many
  // answers in a row were empty (two stop autoplay for this queue).
  std::optional<std::uint32_t> related_for_;
  bool related_in_flight_ = false;
  bool advance_on_related_ = false;
  int empty_related_ = 0;
  bool autoplay_stopped_ = false;
  // The player's counters already acted on, how many starts were asked
  // for, and the start whose successor was fetched ahead: a track played
  // again, or a new queue's first entry under an old key, looks ahead again.
  std::uint64_t seen_eos_ = 0;
  std::uint64_t seen_errors_ = 0;
  std::uint64_t starts_ = 0;
  std::uint64_t looked_ahead_at_ = 0;
  std::optional<std::uint32_t> last_current_key_;
  int failures_in_a_row_ = 0;
  bool save_scheduled_ = false;
};

}  // namespace tolvena
