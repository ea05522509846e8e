#include "tolvena/core/viewmodel/queue.hpp"

#include <algorithm>
#include <vector>

namespace tolvena {
namespace {

std::optional<std::uint32_t> find_next(const QueueState& s) {
  if (!s.currentIndex) return std::nullopt;
  for (std::size_t i = *s.currentIndex + 1; i < s.tracks.size(); ++i) {
    if (s.tracks[i].playable()) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> find_prev(const QueueState& s) {
  if (!s.currentIndex) return std::nullopt;
  for (std::size_t i = *s.currentIndex; i-- > 0;) {
    if (s.tracks[i].playable()) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

std::uint32_t last_index(const TrackList& tracks) {
  return static_cast<std::uint32_t>(tracks.size() - 1);
}

void apply(QueueState& s, queue_cmd::replace&& cmd) {
  s.tracks = std::move(cmd.tracks);
  s.currentIndex = s.tracks.empty() ? std::nullopt
                                    : std::optional(std::min(cmd.startIndex, last_index(s.tracks)));
}

void apply(QueueState& s, queue_cmd::append&& cmd) {
  if (cmd.tracks.empty()) return;
  std::vector<TrackInfo> joined;
  joined.reserve(s.tracks.size() + cmd.tracks.size());
  joined.insert(joined.end(), s.tracks.begin(), s.tracks.end());
  joined.insert(joined.end(), cmd.tracks.begin(), cmd.tracks.end());
  s.tracks = std::move(joined);
}

void apply(QueueState& s, queue_cmd::jumpTo&& cmd) {
  if (s.tracks.empty()) return;
  s.currentIndex = std::min(cmd.index, last_index(s.tracks));
}

void apply(QueueState& s, queue_cmd::next&&) {
  if (auto i = find_next(s)) s.currentIndex = i;
}

void apply(QueueState& s, queue_cmd::prev&&) {
  if (auto i = find_prev(s)) s.currentIndex = i;
}

void apply(QueueState& s, queue_cmd::clear&&) {
  s.tracks = TrackList();
  s.currentIndex.reset();
}

}  // namespace

QueueViewModel::QueueViewModel(std::shared_ptr<Core> core) : ViewModelBase(std::move(core)) {}

void QueueViewModel::dispatch(QueueCmd cmd) {
  update([&](QueueState& s) {
    std::visit([&](auto&& c) { apply(s, std::move(c)); }, std::move(cmd));
  });
  publish();  // every command publishes, even one that changed nothing
}

std::optional<TrackInfo> QueueViewModel::current() const {
  return read([](const QueueState& s) -> std::optional<TrackInfo> {
    if (!s.currentIndex || *s.currentIndex >= s.tracks.size()) return std::nullopt;
    return s.tracks[*s.currentIndex];
  });
}

std::optional<std::uint32_t> QueueViewModel::next_playable_index() const {
  return read(find_next);
}

std::optional<std::uint32_t> QueueViewModel::prev_playable_index() const {
  return read(find_prev);
}

}  // namespace tolvena
