#include "tolvena/core/viewmodel/history.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "tolvena/core/core.hpp"

namespace tolvena {
namespace {

// `first` followed by those of `then` it does not hold, at most the cap.
std::vector<TrackInfo> joined(std::vector<TrackInfo> first, const std::vector<TrackInfo>& then) {
  for (const auto& t : then) {
    if (first.size() >= HistoryViewModel::kMaxTracks) break;
    const bool held =
        std::any_of(first.begin(), first.end(), [&](const TrackInfo& h) { return h.id == t.id; });
    if (!held) first.push_back(t);
  }
  if (first.size() > HistoryViewModel::kMaxTracks) first.resize(HistoryViewModel::kMaxTracks);
  return first;
}

}  // namespace

void HistoryViewModel::load() {
  asio::post(core()->runtime().executor(), [self = shared_from_this()] {
    auto kept = self->core()->data_files().load_history();
    self->update([&](HistoryState& s) {
      const bool changed_meanwhile = !s.tracks.empty() || self->cleared_before_load_;
      // Cleared before the file was read: what it holds is gone too.
      if (self->cleared_before_load_) kept.tracks.clear();
      s.tracks =
          TrackList(joined(std::vector<TrackInfo>(s.tracks.begin(), s.tracks.end()), kept.tracks));
      s.loaded = true;
      if (changed_meanwhile) self->save_locked(s);
    });
    self->publish();
  });
}

void HistoryViewModel::dispatch(HistoryCmd) {
  update([&](HistoryState& s) {
    s.tracks = TrackList();
    if (!s.loaded) cleared_before_load_ = true;
    save_locked(s);
  });
  publish();
}

void HistoryViewModel::record(TrackInfo track) {
  update([&](HistoryState& s) {
    std::vector<TrackInfo> first{std::move(track)};
    s.tracks = TrackList(joined(std::move(first), *s.tracks));
    save_locked(s);
  });
  publish();
}

void HistoryViewModel::save_locked(const HistoryState& s) {
  // Before the kept file is read, a save would replace it with only what
  // was heard since.
  if (!s.loaded || save_queued_) return;
  save_queued_ = true;
  // One write for however many changes come before it runs, in order with
  // the other files; it writes the list as it is by then.
  core()->write_files([self = shared_from_this()] {
    persistence::History history;
    self->update([&](HistoryState& now) {
      self->save_queued_ = false;
      history.tracks = *now.tracks;
    });
    self->core()->data_files().save_history(history);
  });
}

}  // namespace tolvena
