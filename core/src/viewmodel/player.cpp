/*
 * Runs playback: commands go to the audio backend, and backend events come back through on_event
 * into the published PlayerState. Tracks are started by coroutines that fetch the track, resolve
 * its stream address and hand both to the backend. Each start takes a number from starts_, and
 * resolve() stops once a newer start makes it stale. While a new item is being handed over, a
 * Handover holds back events about the old item and keeps any seek for the new one. One prefetched
 * track and address can be taken by the next start, and an address the media server refuses is
 * resolved again once before the error is shown.
 */
#include "tolvena/core/viewmodel/player.hpp"

// GCC 12 at -O2 inlines Asio's coroutine frame allocator (aligned_alloc) and
// its sized delete into these coroutines and then takes the pair for a
// mismatch; they are Asio's own matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/error_text.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/log.hpp"
#include "tolvena/overloaded.hpp"

namespace tolvena {
namespace {

// The logger is looked up once, on first use, and shared by every later call.
const auto& logger() {
  static const auto log = log::get("tolvena_core::viewmodel::player");
  return log;
}

// Non-finite volumes become full volume; the rest are clamped, so 1.7 gives 1.0 and -0.2 gives
// 0.0.
double clamp_volume(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}

}  // namespace

// The stored volume is clamped and set on the backend before the view model is made. The backend
// is attached only once the shared pointer exists, since attach receives that pointer.
std::shared_ptr<PlayerViewModel> PlayerViewModel::create(std::shared_ptr<Core> core,
                                                         std::shared_ptr<PlayerBackend> backend) {
  const double volume = clamp_volume(core->config_files().load_settings().volume);
  backend->set_volume(volume);
  auto vm = std::make_shared<PlayerViewModel>(std::move(core), backend, volume);
  backend->attach(vm);
  return vm;
}

PlayerViewModel::PlayerViewModel(std::shared_ptr<Core> core, std::shared_ptr<PlayerBackend> backend,
                                 double volume)
    : ViewModelBase(std::move(core), PlayerState{.volume = volume}),
      backend_(std::move(backend)),
      volume_writer_(std::make_shared<persistence::VolumeWriter>(
          this->core()->config_files(), this->core()->runtime().executor())) {}

void PlayerViewModel::dispatch(PlayerCmd cmd) {
  std::visit(Overloaded{
                 [&](player_cmd::play) { backend_->play(); },
                 [&](player_cmd::pause) { backend_->pause(); },
                 [&](player_cmd::togglePlay) { backend_->toggle(); },
                 [&](player_cmd::stop) { backend_->stop(); },
                 [&](player_cmd::seek s) {
                   // During a handover the seek is stored for the coming item instead of going to
                   // the backend, which still holds the old item; only the shown position changes.
                   bool held = false;
                   {
                     std::lock_guard lock(handover_mutex_);
                     if (handover_) handover_->seek_ms = s.ms;
                     held = handover_.has_value();
                   }
                   if (!held) {
                     backend_->seek_ms(s.ms);
                     return;
                   }
                   apply_event(player_event::position{s.ms});  // shown where it will start
                 },
                 [&](player_cmd::setVolume v) { backend_->set_volume(v.volume); },
             },
             cmd);
}

// Each start or prepare takes a fresh number from starts_, which makes every earlier one stale.
void PlayerViewModel::play_track_id(std::uint64_t track_id, std::uint64_t start_ms) {
  core()->spawn(start_task(shared_from_this(), track_id, false, ++starts_, start_ms));
}

void PlayerViewModel::advance_to_track_id(std::uint64_t track_id) {
  core()->spawn(start_task(shared_from_this(), track_id, true, ++starts_, 0));
}

void PlayerViewModel::prepare_track_id(std::uint64_t track_id, std::uint64_t pos_ms) {
  core()->spawn(prepare_task(shared_from_this(), track_id, pos_ms, ++starts_));
}

// Position, duration, end and error events are dropped during a handover. State, track and volume
// events always pass.
void PlayerViewModel::on_event(PlayerEvent event) {
  const bool about_the_item = std::holds_alternative<player_event::position>(event) ||
                              std::holds_alternative<player_event::duration>(event) ||
                              std::holds_alternative<player_event::endOfStream>(event) ||
                              std::holds_alternative<player_event::error>(event);
  if (about_the_item) {
    std::lock_guard lock(handover_mutex_);
    if (handover_) return;  // the previous item's, not the current track's
  }
  apply_event(std::move(event));
}

// The same seq again keeps the seek already stored; a new seq starts a fresh handover with none.
void PlayerViewModel::begin_handover(std::uint64_t seq) {
  std::lock_guard lock(handover_mutex_);
  if (handover_ && handover_->seq == seq) return;  // already under way
  handover_ = Handover{.seq = seq};
}

// Ends only the handover of this seq and returns the seek made during it, if any. A handover with
// another seq is left alone.
std::optional<std::uint64_t> PlayerViewModel::end_handover(std::uint64_t seq) {
  std::lock_guard lock(handover_mutex_);
  if (!handover_ || handover_->seq != seq) return std::nullopt;
  return std::exchange(handover_, std::nullopt)->seek_ms;
}

void PlayerViewModel::apply_event(PlayerEvent event) {
  // A refused address is tried again first, and the error reaches the state only when no retry is
  // started.
  if (const auto* refused = std::get_if<player_event::error>(&event);
      refused != nullptr && refused->mediaRefused && recover_refused_media(*refused)) {
    return;  // not shown: the item goes on with a fresh address
  }
  if (const auto* state = std::get_if<player_event::stateChanged>(&event);
      state && state->playing) {
    recovering_ = false;  // the media flows again
  }
  // The volume to store is taken out of the update and written after it.
  std::optional<double> saved_volume;
  update([&](PlayerState& s) {
    std::visit(Overloaded{
                   [&](player_event::stateChanged& e) { s.playing = e.playing; },
                   [&](player_event::position& e) { s.posMs = e.posMs; },
                   [&](player_event::duration& e) { s.durMs = e.durMs; },
                   [&](player_event::trackChanged& e) {
                     // A different track resets position, duration and error, while the same id
                     // arriving again keeps them.
                     if (!s.current || s.current->id != e.track.id) {
                       recovering_ = false;
                       s.posMs = 0;
                       s.durMs = 0;
                       s.error.reset();
                       s.failedWhileAdvancing = false;
                     }
                     s.current = std::move(e.track);
                   },
                   [&](player_event::volumeChanged& e) {
                     if (!std::isfinite(e.volume)) return;  // keep the volume in effect
                     s.volume = std::clamp(e.volume, 0.0, 1.0);
                     saved_volume = s.volume;
                   },
                   [&](player_event::endOfStream&) {
                     s.playing = false;
                     ++s.eosSeq;
                   },
                   [&](player_event::error& e) {
                     s.error = media_failure(s.current, e);
                     ++s.errorSeq;
                     s.playing = false;
                     s.failedWhileAdvancing = false;
                   },
               },
               event);
  });
  // Never written here: this is the audio backend's thread.
  if (saved_volume) volume_writer_->set(*saved_volume);
  publish();
}

// Returns true when a fresh address is being fetched; the error is then not shown.
bool PlayerViewModel::recover_refused_media(const player_event::error& error) {
  const PlayerState s = snapshot();
  if (!s.current) return false;
  // recovering_ is set on the first refusal and cleared on playing or on a new track. A second
  // refusal while it is set clears it and lets the error through, so a track is retried once in a
  // row.
  if (recovering_.exchange(true)) {
    recovering_ = false;
    return false;  // refused again right after a fresh address: shown
  }
  // Where the backend says it was (a seek that met the refusal goes on
  // where it was headed), else the last position heard of.
  const std::uint64_t pos = error.posMs > 0 ? error.posMs : s.posMs;
  logger()->info("the media server refused track {}'s address at {} ms; resolving it again",
                 s.current->id, pos);
  // Uses the current start number without taking a new one, so any later start supersedes the
  // recovery.
  begin_handover(starts_.load());  // a seek asked for meanwhile goes to the fresh item
  core()->spawn(recover_task(shared_from_this(), error, s.current->id, pos,
                             error.wasPlaying || s.playing, starts_.load()));
  return true;
}

// Fetches the track and then its stream address, and after each wait checks whether seq is still
// the current start; ended means stop quietly. With no seq, as in prefetch, nothing supersedes it.
// fetched can reject the track before any stream is asked for, which also sets ended.
asio::awaitable<PlayerViewModel::Resolution> PlayerViewModel::resolve(
    std::shared_ptr<PlayerViewModel> self, std::uint64_t track_id, std::optional<std::uint64_t> seq,
    std::function<bool(const Track&)> fetched) {
  Resolution r;
  auto superseded = [&] {
    return seq && !self->current_start(*seq);
  };
  auto api = co_await self->core()->api();
  if (superseded()) {
    r.ended = true;
    co_return r;
  }
  // Failures land in r.url, and whether r.track is set tells a failed track fetch from a failed
  // stream resolve.
  if (!api) {
    r.url = std::unexpected(std::move(api.error()));
    co_return r;
  }
  auto client = std::move(*api);
  auto track = co_await client->get_track(track_id);
  if (superseded()) {
    r.ended = true;
    co_return r;
  }
  if (!track) {
    r.url = std::unexpected(std::move(track.error()));
    co_return r;
  }
  r.track = std::move(*track);
  if (fetched && !fetched(*r.track)) {
    r.ended = true;
    co_return r;
  }
  r.url = co_await client->resolve_stream_url(*r.track);
  if (superseded()) r.ended = true;
  co_return r;
}

asio::awaitable<void> PlayerViewModel::recover_task(std::shared_ptr<PlayerViewModel> self,
                                                    player_event::error error,
                                                    std::uint64_t track_id, std::uint64_t pos_ms,
                                                    bool resume, std::uint64_t seq) {
  // Holds the handover for seq while resolving; end() below takes back any seek made meanwhile.
  HandoverScope handover(*self, seq);
  auto r = co_await resolve(self, track_id, seq, nullptr);
  if (r.ended) co_return;  // another track was chosen meanwhile
  if (!r.url) {
    // Any failure on the way is the original one, shown as it would have been.
    logger()->warn("recovering track {} failed: {}", track_id, r.url.error().chain());
    self->recovering_ = false;
    // The flag is cleared so that apply_event shows the error instead of trying to recover again.
    error.mediaRefused = false;
    self->apply_event(error);
    co_return;
  }
  self->backend_->prepare(info_from_track(*r.track), std::move(*r.url),
                          handover.end().value_or(pos_ms));
  // Playback resumes only if it was playing when the address was refused.
  if (resume) self->backend_->play();
}

// Sets an error and its sequence without touching the current track or the playing flag.
void PlayerViewModel::fail(std::string message, bool advancing) {
  update([&](PlayerState& s) {
    s.error = std::move(message);
    ++s.errorSeq;
    s.failedWhileAdvancing = advancing;
  });
  publish();
}

std::string PlayerViewModel::couldnt_play(const Track& track, const Error& error) {
  return couldnt(fmt::format("play \"{}\" by {}", track.title, track.artist), error);
}

std::string PlayerViewModel::media_failure(const std::optional<TrackInfo>& track,
                                           const player_event::error& e) {
  // The backend's own words (GStreamer's) are for the log, where it put them.
  const char* reason = e.mediaRefused ? "SoundCloud's media server refused the audio"
                                      : "the audio could not be played";
  if (!track) return fmt::format("Couldn't play the track: {}", reason);
  return fmt::format("Couldn't play \"{}\" by {}: {}", track->title, track->artist, reason);
}

// Asking for the same track twice in a row starts one prefetch; asking for another track changes
// which one is wanted.
void PlayerViewModel::prefetch_track_id(std::uint64_t track_id) {
  {
    std::lock_guard lock(prefetch_mutex_);
    if (prefetch_asked_ == track_id) return;
    prefetch_asked_ = track_id;
  }
  logger()->debug("prefetch({})", track_id);
  core()->spawn(prefetch_task(shared_from_this(), track_id));
}

std::optional<PlayerViewModel::Prefetched> PlayerViewModel::take_prefetched(
    std::uint64_t track_id) {
  std::lock_guard lock(prefetch_mutex_);
  // Taking works once: a match empties the slot even when it turns out too old.
  if (!prefetched_ || prefetched_->track_id != track_id) return std::nullopt;
  auto ready = std::exchange(prefetched_, std::nullopt);
  prefetch_asked_ = 0;  // a later start of the same track fetches again
  // A result older than kPrefetchFresh is dropped, and the start resolves again.
  if (std::chrono::steady_clock::now() - ready->resolved_at > kPrefetchFresh) return std::nullopt;
  return ready;
}

asio::awaitable<void> PlayerViewModel::prefetch_task(std::shared_ptr<PlayerViewModel> self,
                                                     std::uint64_t track_id) {
  // An unplayable track is left for the start to say why.
  const std::function<bool(const Track&)> playable = [](const Track& track) {
    return !track.is_drm_protected() && !track.is_blocked();
  };
  auto r = co_await resolve(self, track_id, std::nullopt, playable);
  // Unplayable tracks and failed track fetches are dropped silently, leaving the start to report
  // them.
  if (r.ended || !r.track) co_return;
  if (!r.url) {
    logger()->debug("prefetch({}) resolve failed: {}", track_id, r.url.error().chain());
  } else {
    std::lock_guard lock(self->prefetch_mutex_);
    // Unless another track was asked for since.
    if (self->prefetch_asked_ == track_id) {
      // Only one prefetched result is held, and a new one replaces the last.
      self->prefetched_ =
          Prefetched{track_id, *r.track, std::move(*r.url), std::chrono::steady_clock::now()};
      logger()->debug("prefetch({}) ready", track_id);
    }
  }
  // Its waveform and comments come along, once its stream is ready for the start.
  self->tell(*r.track);
}

asio::awaitable<void> PlayerViewModel::start_task(std::shared_ptr<PlayerViewModel> self,
                                                  std::uint64_t track_id, bool advancing,
                                                  std::uint64_t seq, std::uint64_t start_ms) {
  // A prefetched match skips both requests, and a stale start returns before touching any state.
  if (auto ready = self->take_prefetched(track_id)) {
    // Fetched and resolved ahead: straight to the backend.
    if (!self->current_start(seq)) co_return;
    HandoverScope handover(*self, seq);
    self->tell(ready->track);
    TrackInfo info = info_from_track(ready->track);
    self->apply_event(player_event::trackChanged{info});
    self->apply_event(player_event::duration{info.durationMs});
    if (start_ms > 0) self->apply_event(player_event::position{start_ms});
    // A seek made while it loads wins over where it was asked to start.
    self->backend_->load_and_play(std::move(info), ready->url, handover.end().value_or(start_ms));
    co_return;
  }
  // fallback keeps the state from before the new track was shown, so a failed stream resolve can
  // restore the previous track.
  PlayerState fallback;
  std::optional<HandoverScope> handover;
  TrackInfo info;
  // Runs inside resolve() once the track is fetched: the new track is shown and the handover
  // begins before its stream is resolved.
  const std::function<bool(const Track&)> fetched = [&](const Track& track) {
    // Known unplayable from the record itself: no request for a stream.
    if (track.is_drm_protected() || track.is_blocked()) {
      const ErrorKind why = track.is_blocked() ? ErrorKind::blocked : ErrorKind::drm;
      self->fail(couldnt_play(track, Error("unplayable", why)), advancing);
      return false;
    }
    fallback = self->snapshot();
    handover.emplace(*self, seq);
    self->tell(track);
    info = info_from_track(track);
    self->apply_event(player_event::trackChanged{info});
    self->apply_event(player_event::duration{info.durationMs});
    if (start_ms > 0) self->apply_event(player_event::position{start_ms});
    return true;
  };
  auto r = co_await resolve(self, track_id, seq, fetched);
  // ended also covers fetched rejecting an unplayable track, which has already been reported
  // through fail().
  if (r.ended) co_return;  // a later choice wins, or it was told already
  if (r.url) {
    self->backend_->load_and_play(std::move(info), std::move(*r.url),
                                  handover->end().value_or(start_ms));
    co_return;
  }
  const Error& error = r.url.error();
  // With no track, the fetch itself failed, and being signed out gets a plain sign-in message.
  if (!r.track) {
    if (error.kind() == ErrorKind::signed_out) {
      self->fail("Sign in to play tracks", advancing);
      co_return;
    }
    logger()->warn("start({}) could not load the track: {}", track_id, error.chain());
    self->fail(couldnt("load the track", error), advancing);
    co_return;
  }
  logger()->warn("start({}) resolve failed: {}", track_id, error.chain());
  // The stream failed after the new track was shown, so the previous track, position and duration
  // come back with the error.
  self->update([&](PlayerState& s) {
    s.current = fallback.current;
    s.posMs = fallback.posMs;
    s.durMs = fallback.durMs;
    s.error = couldnt_play(*r.track, error);
    ++s.errorSeq;
    s.failedWhileAdvancing = advancing;
  });
  self->publish();
}

// Loads a track into the backend without playing it, showing it at pos_ms. Failures are only
// logged.
asio::awaitable<void> PlayerViewModel::prepare_task(std::shared_ptr<PlayerViewModel> self,
                                                    std::uint64_t track_id, std::uint64_t pos_ms,
                                                    std::uint64_t seq) {
  std::optional<HandoverScope> handover;
  TrackInfo info;
  // A protected track fails in resolution, like any other unplayable one.
  const std::function<bool(const Track&)> fetched = [&](const Track& track) {
    handover.emplace(*self, seq);
    self->tell(track);
    info = info_from_track(track);
    self->apply_event(player_event::trackChanged{info});
    self->apply_event(player_event::duration{info.durationMs});
    self->apply_event(player_event::position{pos_ms});
    return true;
  };
  auto r = co_await resolve(self, track_id, seq, fetched);
  if (r.ended) co_return;
  if (!r.url) {
    // Being signed out before the track was fetched is only logged at debug level.
    if (!r.track && r.url.error().kind() == ErrorKind::signed_out) {
      logger()->debug("prepare_track_id: not authed, skipping");
    } else {
      logger()->warn("prepare_track_id({}) failed: {}", track_id, r.url.error().chain());
    }
    co_return;
  }
  self->backend_->prepare(std::move(info), std::move(*r.url), handover->end().value_or(pos_ms));
}

}  // namespace tolvena
