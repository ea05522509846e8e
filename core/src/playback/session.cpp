#include "tolvena/core/playback/session.hpp"

// GCC 12 at -O2 takes Asio's coroutine frame allocator and its sized delete
// for a mismatched pair; they are Asio's own matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <unordered_set>

#include "moments_loader.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/artwork/waveform_store.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/playback/saved_queue.hpp"
#include "tolvena/core/viewmodel/history.hpp"
#include "tolvena/log.hpp"
#include "tolvena/overloaded.hpp"

namespace tolvena {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::playback");
  return log;
}

}  // namespace

// The player's states, handed to the session while it lives.
class PlaybackSession::PlayerFeed final : public PlayerObserver {
 public:
  explicit PlayerFeed(std::weak_ptr<PlaybackSession> session) : session_(std::move(session)) {}
  void on_state(const PlayerState& state) override {
    if (auto session = session_.lock()) session->on_player_state(state);
  }

 private:
  std::weak_ptr<PlaybackSession> session_;
};

std::shared_ptr<PlaybackSession> PlaybackSession::create(std::shared_ptr<Core> core,
                                                         std::shared_ptr<PlayerBackend> backend,
                                                         std::chrono::milliseconds save_interval) {
  auto player = core->player_view_model(std::move(backend));
  const auto settings = core->config_files().load_settings();
  auto waveforms = std::make_shared<WaveformStore>(core);
  auto session =
      std::make_shared<PlaybackSession>(core, player, settings.autoplay, settings.show_comments);
  session->history_ = core->history_view_model();
  session->moments_ = std::make_shared<MomentsLoader>(
      std::move(core), std::move(waveforms),
      [weak = std::weak_ptr<PlaybackSession>(session)](const TrackMoments& moments) {
        if (auto self = weak.lock()) self->on_moments(moments);
      });
  // Each track the player fetches, to play now or next, brings its moments along.
  player->set_track_listener(
      [loader = session->moments_](const Track& track) { loader->load(track); });
  player->subscribe(std::make_shared<PlayerFeed>(session));
  session->start_save_loop(save_interval);
  return session;
}

PlaybackSession::PlaybackSession(std::shared_ptr<Core> core,
                                 std::shared_ptr<PlayerViewModel> player, bool autoplay,
                                 bool show_comments)
    : ViewModelBase(std::move(core),
                    PlaybackState{.autoplay = autoplay, .showComments = show_comments}),
      player_(std::move(player)),
      autoplay_(autoplay),
      show_comments_(show_comments) {}

bool PlaybackSession::autoplay_ready_locked() const {
  auto key = queue_.current_key();
  return autoplay_ && !autoplay_stopped_ && !related_in_flight_ && queue_.repeat() == Repeat::off &&
         key && related_for_ != key;
}

void PlaybackSession::refresh_locked() {
  const bool next = queue_.next_position(false).has_value() || autoplay_ready_locked() ||
                    (related_in_flight_ && queue_.current_key());
  update([&](PlaybackState& s) {
    s.queue = queue_.view();
    s.shuffle = queue_.shuffled();
    s.repeat = queue_.repeat();
    s.autoplay = autoplay_;
    s.showComments = show_comments_;
    s.canUndoClear = queue_.can_undo_clear();
    s.hasNext = next;
    s.hasPrevious = queue_.previous_position().has_value();
  });
}

void PlaybackSession::start(const std::optional<Start>& start) {
  if (!start) return;
  {
    std::lock_guard lock(mutex_);
    ++starts_;
  }
  if (start->by_person) {
    player_->play_track_id(start->track_id, start->start_ms);
  } else {
    player_->advance_to_track_id(start->track_id);
  }
}

void PlaybackSession::dispatch(PlaybackCmd cmd) {
  std::optional<Start> starting;
  std::optional<std::uint64_t> ask;  // autoplay's seed track
  std::uint64_t generation = 0;
  bool changed = true;
  // A switch the person changed, to be kept in the settings.
  std::function<void(persistence::Settings&)> keep_setting;
  {
    std::lock_guard lock(mutex_);
    auto start_current = [&](bool by_person) {
      if (auto t = queue_.current_track()) starting = Start{t->id, by_person};
    };
    std::visit(Overloaded{
                   [&](playback_cmd::playTracks& c) {
                     std::uint32_t index = 0;
                     for (std::uint32_t i = 0; i < c.tracks.size(); ++i) {
                       if (c.tracks[i].id == c.trackId) {
                         index = i;
                         break;
                       }
                     }
                     queue_.replace(std::move(c.tracks), index, random_);
                     ++generation_;
                     related_for_.reset();
                     related_in_flight_ = false;
                     advance_on_related_ = false;
                     empty_related_ = 0;
                     autoplay_stopped_ = false;
                     failures_in_a_row_ = 0;
                     start_current(true);
                     if (starting) starting->start_ms = c.startMs;
                   },
                   [&](playback_cmd::playEntry& c) {
                     const auto& order = queue_.view().order;
                     auto it = std::find(order.begin(), order.end(), c.key);
                     if (it == order.end() ||
                         !queue_.jump(static_cast<std::uint32_t>(it - order.begin()))) {
                       changed = false;
                       return;
                     }
                     start_current(true);
                   },
                   [&](playback_cmd::next&) {
                     if (auto pos = queue_.next_position(false)) {
                       queue_.jump(*pos);
                       start_current(true);
                     } else if (autoplay_ready_locked()) {
                       related_for_ = queue_.current_key();
                       related_in_flight_ = true;
                       ask = queue_.current_track()->id;
                       generation = generation_;
                     } else {
                       changed = false;
                     }
                   },
                   [&](playback_cmd::previous&) {
                     auto pos = queue_.previous_position();
                     if (!pos) {
                       changed = false;
                       return;
                     }
                     queue_.jump(*pos);
                     start_current(true);
                   },
                   [&](playback_cmd::playNext& c) { queue_.play_next(*c.tracks); },
                   [&](playback_cmd::addToQueue& c) { queue_.add(*c.tracks); },
                   [&](playback_cmd::remove& c) { changed = queue_.remove(c.key); },
                   [&](playback_cmd::move& c) { changed = queue_.move(c.key, c.position); },
                   [&](playback_cmd::clear&) { queue_.clear(); },
                   [&](playback_cmd::undoClear&) { changed = queue_.undo_clear(); },
                   [&](playback_cmd::setShuffle& c) { queue_.set_shuffle(c.on, random_); },
                   [&](playback_cmd::setRepeat& c) { queue_.set_repeat(c.repeat); },
                   [&](playback_cmd::setAutoplay& c) {
                     if (autoplay_ != c.on) {
                       keep_setting = [on = c.on](persistence::Settings& s) {
                         s.autoplay = on;
                       };
                     }
                     autoplay_ = c.on;
                   },
                   [&](playback_cmd::setShowComments& c) {
                     if (show_comments_ == c.on) {
                       changed = false;
                       return;
                     }
                     keep_setting = [on = c.on](persistence::Settings& s) {
                       s.show_comments = on;
                     };
                     show_comments_ = c.on;
                   },
               },
               cmd);
    if (changed) refresh_locked();
  }
  if (!changed) return;
  publish();
  start(starting);
  if (ask) {
    core()->spawn(related_task(shared_from_this(), generation, *ask, true, true));
  }
  if (keep_setting) {
    core()->write_files([files = core()->config_files(), change = std::move(keep_setting)] {
      files.update_settings(change);
    });
  }
  schedule_save();
}

void PlaybackSession::control(PlayerCmd cmd) {
  player_->dispatch(cmd);
}

void PlaybackSession::on_player_state(const PlayerState& player) {
  bool ended = false;
  bool failed = false;
  bool ahead = false;
  std::optional<TrackInfo> heard;
  {
    std::lock_guard lock(mutex_);
    if (player.eosSeq != seen_eos_) {
      seen_eos_ = player.eosSeq;
      ended = true;
    }
    if (player.errorSeq != seen_errors_) {
      seen_errors_ = player.errorSeq;
      failed = player.error.has_value() && player.failedWhileAdvancing;
    }
    if (player.playing) failures_in_a_row_ = 0;
    heard = tally_.on_state(player, ended);
    const auto key = queue_.current_key();
    const auto track = queue_.current_track();
    if (key && track && player.current && player.current->id == track->id && player.playing &&
        player.durMs > 0 &&
        player.posMs + static_cast<std::uint64_t>(kLookAhead.count()) >= player.durMs &&
        looked_ahead_at_ != starts_) {
      looked_ahead_at_ = starts_;
      ahead = true;
    }
    update([&](PlaybackState& s) {
      s.player = player;
      const std::uint64_t id = player.current ? player.current->id : 0;
      if (s.moments.trackId != id) {
        s.moments = moments_->known(id).value_or(TrackMoments{.trackId = id});
      }
    });
  }
  publish();
  if (heard && history_) history_->record(std::move(*heard));
  if (!ended && !failed && !ahead) return;
  // Never from inside the player's own delivery: what follows commands it.
  asio::post(core()->runtime().executor(), [weak = weak_from_this(), ended, failed, ahead] {
    auto self = weak.lock();
    if (!self) return;
    // A track that ended and the start after it failing are two steps.
    if (ended) self->advance(true);
    if (failed) self->advance(false);
    if (ahead) self->look_ahead();
  });
}

void PlaybackSession::on_moments(const TrackMoments& moments) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    update([&](PlaybackState& s) {
      // Another track's, fetched ahead or overtaken: kept by the loader for later.
      if (!s.player.current || s.player.current->id != moments.trackId) return;
      changed = !(s.moments == moments);
      s.moments = moments;
    });
  }
  if (changed) publish();
}

void PlaybackSession::advance(bool at_end) {
  std::optional<Start> starting;
  bool restart = false;
  std::optional<std::uint64_t> seed;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    // Every track failing in turn (the network gone) must not go round forever.
    if (!at_end && ++failures_in_a_row_ > static_cast<int>(queue_.size())) {
      logger()->info("every track of the queue failed in turn; stopping");
      return;
    }
    auto pos = queue_.next_position(at_end);
    if (pos && pos == queue_.view().current) {
      restart = true;
    } else if (pos) {
      queue_.jump(*pos);
      starting = Start{queue_.current_track()->id, false};
    } else if (related_in_flight_) {
      advance_on_related_ = true;
    } else if (autoplay_ready_locked()) {
      related_for_ = queue_.current_key();
      related_in_flight_ = true;
      seed = queue_.current_track()->id;
      generation = generation_;
    }
    refresh_locked();
  }
  publish();
  if (restart) {
    {
      std::lock_guard lock(mutex_);
      ++starts_;  // played again: its end is looked ahead to again
    }
    player_->dispatch(player_cmd::seek{0});
    player_->dispatch(player_cmd::play{});
  }
  start(starting);
  if (seed) core()->spawn(related_task(shared_from_this(), generation, *seed, true, false));
  if (starting) schedule_save();
}

void PlaybackSession::look_ahead() {
  std::optional<std::uint64_t> prefetch;
  std::optional<std::uint64_t> seed;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    auto pos = queue_.next_position(true);
    if (pos && pos == queue_.view().current) return;  // repeat one: the same track again
    if (pos) {
      prefetch = queue_.view().entries[queue_.view().order[*pos]].id;
    } else if (autoplay_ready_locked()) {
      related_for_ = queue_.current_key();
      related_in_flight_ = true;
      seed = queue_.current_track()->id;
      generation = generation_;
      refresh_locked();
    }
  }
  if (prefetch) player_->prefetch_track_id(*prefetch);
  if (seed) {
    publish();
    core()->spawn(related_task(shared_from_this(), generation, *seed, false, false));
  }
}

asio::awaitable<void> PlaybackSession::related_task(std::shared_ptr<PlaybackSession> self,
                                                    std::uint64_t generation, std::uint64_t seed_id,
                                                    bool advance_after, bool by_person) {
  Result<std::vector<Track>> related;
  auto api = co_await self->core()->api();
  if (!api) {
    related = std::unexpected(std::move(api.error()));
  } else {
    related = co_await (*api)->related_tracks(seed_id);
  }
  std::vector<TrackInfo> found;
  if (related) {
    for (const auto& t : *related) found.push_back(info_from_track(t));
  } else {
    // Autoplay is a courtesy: its failure ends playback quietly.
    logger()->info("autoplay: no related tracks for {}: {}", seed_id, related.error().chain());
  }

  std::optional<Start> starting;
  std::optional<std::uint64_t> prefetch;
  {
    std::lock_guard lock(self->mutex_);
    if (generation != self->generation_) co_return;  // another queue since
    self->related_in_flight_ = false;
    const bool go = advance_after || std::exchange(self->advance_on_related_, false);
    std::vector<TrackInfo> fresh;
    std::unordered_set<std::uint64_t> taken;
    for (auto& t : found) {
      if (t.playable() && !self->queue_.holds(t.id) && taken.insert(t.id).second) {
        fresh.push_back(std::move(t));
      }
    }
    if (related && fresh.empty()) {
      if (++self->empty_related_ >= 2) {
        logger()->info("autoplay: a second empty answer in a row; off for this queue");
        self->autoplay_stopped_ = true;
      }
    } else if (!fresh.empty()) {
      self->empty_related_ = 0;
      logger()->debug("autoplay: {} related tracks after {}", fresh.size(), seed_id);
      self->queue_.add_autoplay(fresh);
      if (go) {
        if (auto pos = self->queue_.next_position(false)) {
          self->queue_.jump(*pos);
          starting = Start{self->queue_.current_track()->id, by_person};
        }
      } else {
        prefetch = fresh.front().id;
      }
    }
    self->refresh_locked();
  }
  self->publish();
  self->start(starting);
  if (prefetch) self->player_->prefetch_track_id(*prefetch);
  self->schedule_save();
}

void PlaybackSession::restore() {
  core()->spawn(restore_task(shared_from_this()));
}

asio::awaitable<void> PlaybackSession::restore_task(std::shared_ptr<PlaybackSession> self) {
  auto saved = self->core()->config_files().load();
  if (!saved || saved->queue_ids.empty()) co_return;
  auto api = co_await self->core()->api();
  if (!api && api.error().kind() == ErrorKind::signed_out) {
    logger()->debug("restore: not authed, skipping queue rehydrate");
    co_return;
  }
  if (!api) {
    logger()->warn("restore: get_tracks_by_id: {}", api.error().chain());
    co_return;
  }
  // Each track once, however often it was queued.
  std::vector<std::uint64_t> ids;
  std::unordered_set<std::uint64_t> seen;
  for (auto id : saved->queue_ids) {
    if (seen.insert(id).second) ids.push_back(id);
  }
  auto tracks = co_await (*api)->get_tracks_by_id(ids);
  if (!tracks) {
    logger()->warn("restore: get_tracks_by_id: {}", tracks.error().chain());
    co_return;
  }
  auto rebuilt = rebuild_queue(*saved, *tracks);
  if (!rebuilt) {
    logger()->debug("restore: queue tracks all gone");
    co_return;
  }
  std::optional<std::uint64_t> prepare;
  {
    std::lock_guard lock(self->mutex_);
    if (self->queue_.size() != 0) {
      logger()->debug("restore: a queue was made meanwhile; it stays");
      co_return;
    }
    self->queue_ = PlayQueue::restore(std::move(*rebuilt));
    ++self->generation_;
    if (auto t = self->queue_.current_track()) prepare = t->id;
    self->refresh_locked();
  }
  self->publish();
  if (prepare) {
    {
      std::lock_guard lock(self->mutex_);
      ++self->starts_;
    }
    self->player_->prepare_track_id(*prepare, saved->pos_ms);
  }
}

void PlaybackSession::schedule_save() {
  {
    std::lock_guard lock(mutex_);
    if (std::exchange(save_scheduled_, true)) return;
  }
  core()->write_files([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->save();
  });
}

void PlaybackSession::save() {
  persistence::State state;
  {
    std::lock_guard lock(mutex_);
    save_scheduled_ = false;
    const auto track = queue_.current_track();
    // The player's position counts only while it holds the queue's track.
    const auto pos = read([&](const PlaybackState& s) -> std::uint64_t {
      return track && s.player.current && s.player.current->id == track->id ? s.player.posMs : 0;
    });
    state = saved_state(queue_, pos);
  }
  core()->config_files().save(state);
}

void PlaybackSession::save_now() {
  core()->write_files([self = shared_from_this()] {
    self->save();
    self->player_->flush_settings();
  });
}

void PlaybackSession::start_save_loop(std::chrono::milliseconds interval) {
  auto timer = std::make_shared<asio::steady_timer>(core()->runtime().executor());
  // Re-arms itself while the session lives.
  struct Loop {
    std::weak_ptr<PlaybackSession> session;
    std::shared_ptr<asio::steady_timer> timer;
    std::chrono::milliseconds interval;
    void arm() {
      timer->expires_after(interval);
      timer->async_wait([loop = *this](const boost::system::error_code& error) mutable {
        if (error) return;
        auto self = loop.session.lock();
        if (!self) return;
        // On the file strand like every other save, so a state taken earlier
        // is never written after a later one.
        self->core()->write_files([weak = loop.session] {
          if (auto alive = weak.lock()) alive->save();
        });
        loop.arm();
      });
    }
  };
  Loop{weak_from_this(), std::move(timer), interval}.arm();
}

}  // namespace tolvena
