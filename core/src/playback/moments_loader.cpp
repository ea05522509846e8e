#include "moments_loader.hpp"

// GCC 12 at -O2 takes Asio's coroutine frame allocator and its sized delete
// for a mismatched pair; they are Asio's own matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <algorithm>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/artwork/waveform_store.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

// Whether a failure may pass by itself, so that a later ask tries again.
bool may_pass(const Error& error) {
  switch (error.kind()) {
    case ErrorKind::network:
    case ErrorKind::timeout:
      return true;
    case ErrorKind::status:
      return error.status() == 429 || error.status() >= 500;
    default:
      return false;
  }
}

const auto& logger() {
  static const auto log = log::get("tolvena_core::playback");
  return log;
}

}  // namespace

MomentsLoader::MomentsLoader(std::shared_ptr<Core> core, std::shared_ptr<WaveformStore> waveforms,
                             Delivery deliver)
    : core_(std::move(core)), waveforms_(std::move(waveforms)), deliver_(std::move(deliver)) {}

void MomentsLoader::load(const Track& track) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(kept_.begin(), kept_.end(),
                           [&](const Entry& e) { return e.moments.trackId == track.id; });
    if (it != kept_.end()) {
      std::rotate(kept_.begin(), it, it + 1);
      Entry& kept = kept_.front();
      // Kept or on its way: only counts as asked for now.
      if (kept.loading || !kept.try_again) return;
      kept.loading = true;
      kept.try_again = false;
    } else {
      kept_.push_front(Entry{.moments = TrackMoments{.trackId = track.id}});
      if (kept_.size() > kKept) kept_.pop_back();
    }
  }
  core_->spawn(load_task(shared_from_this(), track.id, track.waveform_url, track.duration_ms));
}

std::optional<TrackMoments> MomentsLoader::known(std::uint64_t track_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : kept_) {
    if (e.moments.trackId == track_id) return e.moments;
  }
  return std::nullopt;
}

std::optional<TrackMoments> MomentsLoader::store(std::uint64_t track_id,
                                                 const std::function<void(TrackMoments&)>& change) {
  std::lock_guard lock(mutex_);
  for (auto& e : kept_) {
    if (e.moments.trackId != track_id) continue;
    change(e.moments);
    return e.moments;
  }
  return std::nullopt;
}

void MomentsLoader::finish(std::uint64_t track_id, bool again) {
  std::lock_guard lock(mutex_);
  for (auto& e : kept_) {
    if (e.moments.trackId != track_id) continue;
    e.loading = false;
    e.try_again = again;
  }
}

boost::asio::awaitable<void> MomentsLoader::load_task(std::shared_ptr<MomentsLoader> self,
                                                      std::uint64_t track_id,
                                                      std::string waveform_url,
                                                      std::uint64_t duration_ms) {
  bool again = false;
  // A track without a usable waveform shows the plain bar: nothing to tell.
  if (!waveform_url.empty()) {
    auto waveform = co_await self->waveforms_->load(std::move(waveform_url));
    if (!waveform) {
      logger()->info("track {} has no waveform to show: {}", track_id, waveform.error().chain());
      again = may_pass(waveform.error());
    } else if (auto whole =
                   self->store(track_id, [&](TrackMoments& m) { m.waveform = *waveform; })) {
      self->deliver_(*whole);
    }
  }
  auto api = co_await self->core_->api();
  if (!api) {
    // Signed out: no comments to read, until a later play.
    self->finish(track_id, true);
    co_return;
  }
  auto comments = co_await (*api)->timed_comments(track_id, duration_ms);
  if (!comments) {
    logger()->info("track {}'s comments: {}", track_id, comments.error().chain());
    self->finish(track_id, again || may_pass(comments.error()));
    co_return;
  }
  self->finish(track_id, again);
  if (comments->empty()) co_return;
  if (auto whole = self->store(track_id, [&](TrackMoments& m) {
        m.comments = Shared<CommentList>(std::move(*comments));
      })) {
    self->deliver_(*whole);
  }
}

}  // namespace tolvena
