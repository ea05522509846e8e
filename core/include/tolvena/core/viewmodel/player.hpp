#pragma once
// Turns a track id into sound: resolves the track and a stream URL through the
// service client, hands both to the audio backend, forwards transport commands,
// and publishes what the backend reports. It does not know the queue; the
// counters tell the shell when a track ended or failed, so it can advance.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/api/service_types.hpp"
#include "tolvena/core/persistence/volume_writer.hpp"
#include "tolvena/core/view_model.hpp"
#include "tolvena/error.hpp"
#include "tolvena/pal/player_backend.hpp"

namespace tolvena {

struct PlayerState {
  std::optional<TrackInfo> current;
  bool playing = false;
  std::uint64_t posMs = 0;
  std::uint64_t durMs = 0;
  double volume = 1.0;
  std::optional<std::string> error;
  std::uint64_t errorSeq = 0;  // grows by one on every failure
  bool failedWhileAdvancing = false;
  std::uint64_t eosSeq = 0;  // grows by one every time a track plays to its end
  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

namespace player_cmd {
struct play {};
struct pause {};
struct togglePlay {};
struct stop {};
struct seek {
  std::uint64_t ms = 0;
};
struct setVolume {
  double volume = 0;  // passed to the backend unclamped
};
}  // namespace player_cmd
using PlayerCmd = std::variant<player_cmd::play, player_cmd::pause, player_cmd::togglePlay,
                               player_cmd::stop, player_cmd::seek, player_cmd::setVolume>;
using PlayerObserver = Observer<PlayerState>;

class PlayerViewModel : public ViewModelBase<PlayerState>,
                        public PlayerEventSink,
                        public std::enable_shared_from_this<PlayerViewModel> {
 public:
  // Applies the saved volume to the backend, then attaches as its sink. The
  // backend and the view model hold each other for the life of the app.
  static std::shared_ptr<PlayerViewModel> create(std::shared_ptr<Core> core,
                                                 std::shared_ptr<PlayerBackend> backend);

  void dispatch(PlayerCmd cmd);
  // A track the user chose, from `start_ms` into it (a link's "#t=");
  // its failures leave `failedWhileAdvancing` false.
  void play_track_id(std::uint64_t track_id, std::uint64_t start_ms = 0);
  // The same when the queue advances by itself; failures set `failedWhileAdvancing`.
  void advance_to_track_id(std::uint64_t track_id);
  // Loads a track paused at a position (the previous run's track at start-up).
  void prepare_track_id(std::uint64_t track_id, std::uint64_t pos_ms);
  // Fetches a track and resolves its stream ahead of time (the queue's next,
  // as the current one nears its end), so that a start of it within
  // `kPrefetchFresh` goes to the backend without the two requests. Once per
  // track; a failure leaves nothing behind and the start does the requests.
  void prefetch_track_id(std::uint64_t track_id);
  // Told of each track fetched to play, to load paused or to play next, on
  // a worker, before the player shows it as current. Set once, before the
  // first track.
  using TrackListener = std::function<void(const Track&)>;
  void set_track_listener(TrackListener listener) { track_listener_ = std::move(listener); }
  // Signed stream addresses live about five minutes; a prefetched one is
  // used only while comfortably inside that.
  static constexpr std::chrono::seconds kPrefetchFresh{240};
  // Applies one backend event and publishes, on the calling thread.
  void apply_event(PlayerEvent event);
  // The backend's events. While the current track is on its way to the
  // backend, what the previous item reports (its position, end or failure)
  // is not the current track's and is dropped.
  void on_event(PlayerEvent event) override;
  // Writes a volume change still waiting to be saved, on the calling thread
  // (at quit: a change is otherwise saved a moment later on a worker).
  void flush_settings() { volume_writer_->flush(); }

  // "Couldn't play \"Title\" by Artist: reason", for a start that failed.
  static std::string couldnt_play(const Track& track, const Error& error);
  // The same for a failure the audio backend reported while playing.
  static std::string media_failure(const std::optional<TrackInfo>& track,
                                   const player_event::error& e);

  // Public for construction through make_shared; use `create`.
  PlayerViewModel(std::shared_ptr<Core> core, std::shared_ptr<PlayerBackend> backend,
                  double volume);

 private:
  static asio::awaitable<void> start_task(std::shared_ptr<PlayerViewModel> self,
                                          std::uint64_t track_id, bool advancing, std::uint64_t seq,
                                          std::uint64_t start_ms);
  static asio::awaitable<void> prepare_task(std::shared_ptr<PlayerViewModel> self,
                                            std::uint64_t track_id, std::uint64_t pos_ms,
                                            std::uint64_t seq);
  void fail(std::string message, bool advancing);
  // Signed stream addresses expire (after about five minutes, HLS segments
  // too): when the media server refuses the current item's address, its
  // stream is resolved again and playback goes on from the same position.
  // Once per failure: a refusal during a recovery is shown as any error.
  bool recover_refused_media(const player_event::error& error);
  static asio::awaitable<void> recover_task(std::shared_ptr<PlayerViewModel> self,
                                            player_event::error error, std::uint64_t track_id,
                                            std::uint64_t pos_ms, bool resume, std::uint64_t seq);
  static asio::awaitable<void> prefetch_task(std::shared_ptr<PlayerViewModel> self,
                                             std::uint64_t track_id);
  // What a start, a prepare, a recovery and a prefetch all do: fetch the
  // track, then resolve its stream. `fetched` sees the track before its
  // stream is asked for and may end there (false). With `seq`, the
  // resolution ends as soon as a later start or prepare has begun.
  struct Resolution {
    bool ended = false;          // by `fetched`, or by a later start
    std::optional<Track> track;  // once fetched
    Result<std::string> url;     // the address, or why the track or its address failed
  };
  static asio::awaitable<Resolution> resolve(std::shared_ptr<PlayerViewModel> self,
                                             std::uint64_t track_id,
                                             std::optional<std::uint64_t> seq,
                                             std::function<bool(const Track&)> fetched);
  // A fetched track and its resolved address, when they are for `track_id`
  // and fresh; taken, so used once.
  struct Prefetched {
    std::uint64_t track_id = 0;
    Track track;
    std::string url;
    std::chrono::steady_clock::time_point resolved_at;
  };
  std::optional<Prefetched> take_prefetched(std::uint64_t track_id);

  // True while no later start or prepare has begun.
  bool current_start(std::uint64_t seq) const { return starts_.load() == seq; }

  // From the moment a track becomes current until its address reaches the
  // backend, the backend still holds the previous item (or a failed one): a
  // seek asked for meanwhile is kept for the load instead of moving that item.
  struct Handover {
    std::uint64_t seq = 0;
    std::optional<std::uint64_t> seek_ms;
  };
  void begin_handover(std::uint64_t seq);
  // Ends `seq`'s handover if it is still the one under way; returns the seek
  // asked for meanwhile. Safe to call more than once.
  std::optional<std::uint64_t> end_handover(std::uint64_t seq);
  // Ends the handover when a task leaves early.
  class HandoverScope {
   public:
    HandoverScope(PlayerViewModel& vm, std::uint64_t seq) : vm_(vm), seq_(seq) {
      vm_.begin_handover(seq_);
    }
    ~HandoverScope() { vm_.end_handover(seq_); }
    HandoverScope(const HandoverScope&) = delete;
    HandoverScope& operator=(const HandoverScope&) = delete;
    // Ends it now; the seek asked for meanwhile, if any.
    std::optional<std::uint64_t> end() { return vm_.end_handover(seq_); }

   private:
    PlayerViewModel& vm_;
    std::uint64_t seq_;
  };

  void tell(const Track& track) const {
    if (track_listener_) track_listener_(track);
  }

  const std::shared_ptr<PlayerBackend> backend_;
  TrackListener track_listener_;
  std::shared_ptr<persistence::VolumeWriter> volume_writer_;
  std::atomic<std::uint64_t> starts_{0};
  // Set while a refused address is being replaced, until the item plays again.
  std::atomic<bool> recovering_{false};
  std::mutex prefetch_mutex_;         // guards the two below
  std::uint64_t prefetch_asked_ = 0;  // the track last asked for, so each is fetched once
  std::optional<Prefetched> prefetched_;
  std::mutex handover_mutex_;  // guards the one below
  std::optional<Handover> handover_;
};

}  // namespace tolvena
