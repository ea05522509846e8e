#include "tolvena/core/playback/play_queue.hpp"

#include <algorithm>
#include <numeric>

namespace tolvena {
namespace {

std::vector<std::uint32_t> keys_of(const EntryKeys& order) {
  return std::vector<std::uint32_t>(order.begin(), order.end());
}

std::optional<std::uint32_t> position_of(std::span<const std::uint32_t> order, std::uint32_t key) {
  auto it = std::find(order.begin(), order.end(), key);
  if (it == order.end()) return std::nullopt;
  return static_cast<std::uint32_t>(it - order.begin());
}

}  // namespace

QueueSection section_of(const QueueView& view, std::uint32_t position) {
  if (view.current) {
    if (position < *view.current) return QueueSection::earlier;
    if (position == *view.current) return QueueSection::nowPlaying;
  }
  return position >= view.autoplayFrom ? QueueSection::autoplay : QueueSection::nextUp;
}

std::optional<std::uint32_t> PlayQueue::current_key() const {
  if (!view_.current || *view_.current >= view_.order.size()) return std::nullopt;
  return view_.order[*view_.current];
}

std::optional<TrackInfo> PlayQueue::current_track() const {
  auto key = current_key();
  if (!key) return std::nullopt;
  return view_.entries[*key];
}

std::uint32_t PlayQueue::append_entries(std::span<const TrackInfo> tracks) {
  const auto first = static_cast<std::uint32_t>(view_.entries.size());
  std::vector<TrackInfo> grown;
  grown.reserve(view_.entries.size() + tracks.size());
  grown.insert(grown.end(), view_.entries.begin(), view_.entries.end());
  grown.insert(grown.end(), tracks.begin(), tracks.end());
  view_.entries = std::move(grown);
  return first;
}

void PlayQueue::replace(TrackList tracks, std::uint32_t start, std::mt19937_64& random) {
  undo_.reset();
  const auto n = static_cast<std::uint32_t>(tracks.size());
  view_.entries = std::move(tracks);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  view_.order = std::move(order);
  view_.current = n == 0 ? std::nullopt : std::optional(std::min(start, n - 1));
  view_.autoplayFrom = n;
  unshuffled_.clear();
  if (shuffled_) {
    shuffled_ = false;
    set_shuffle(true, random);
  }
}

void PlayQueue::play_next(std::span<const TrackInfo> tracks) {
  if (tracks.empty()) return;
  undo_.reset();
  const auto first = append_entries(tracks);
  const auto n = static_cast<std::uint32_t>(tracks.size());
  std::vector<std::uint32_t> added(n);
  std::iota(added.begin(), added.end(), first);
  auto order = keys_of(view_.order);
  const std::uint32_t at = view_.current ? *view_.current + 1 : 0;
  order.insert(order.begin() + at, added.begin(), added.end());
  if (shuffled_) {
    auto key = current_key();
    auto pos = key ? position_of(unshuffled_, *key) : std::nullopt;
    const auto in_unshuffled = pos ? *pos + 1 : 0u;
    unshuffled_.insert(unshuffled_.begin() + in_unshuffled, added.begin(), added.end());
  }
  view_.order = std::move(order);
  // The person's tracks: autoplay's begin after them, also when an autoplay
  // track plays now.
  view_.autoplayFrom = at <= view_.autoplayFrom ? view_.autoplayFrom + n : at + n;
}

void PlayQueue::add(std::span<const TrackInfo> tracks) {
  if (tracks.empty()) return;
  undo_.reset();
  const auto first = append_entries(tracks);
  const auto n = static_cast<std::uint32_t>(tracks.size());
  std::vector<std::uint32_t> added(n);
  std::iota(added.begin(), added.end(), first);
  // After the person's last track and never before the one playing (which
  // may be one of autoplay's).
  const std::uint32_t at = std::max(view_.autoplayFrom, view_.current ? *view_.current + 1 : 0u);
  const auto autoplay_after = static_cast<std::uint32_t>(view_.order.size()) - at;
  auto order = keys_of(view_.order);
  order.insert(order.begin() + at, added.begin(), added.end());
  if (shuffled_) {
    unshuffled_.insert(unshuffled_.end() - autoplay_after, added.begin(), added.end());
  }
  view_.order = std::move(order);
  view_.autoplayFrom = at + n;
}

void PlayQueue::add_autoplay(std::span<const TrackInfo> tracks) {
  if (tracks.empty()) return;
  undo_.reset();
  const auto first = append_entries(tracks);
  auto order = keys_of(view_.order);
  for (std::uint32_t i = 0; i < tracks.size(); ++i) {
    order.push_back(first + i);
    if (shuffled_) unshuffled_.push_back(first + i);
  }
  view_.order = std::move(order);
}

bool PlayQueue::remove(std::uint32_t key) {
  auto order = keys_of(view_.order);
  auto pos = position_of(order, key);
  if (!pos || pos == view_.current) return false;
  undo_.reset();
  order.erase(order.begin() + *pos);
  if (view_.current && *pos < *view_.current) --*view_.current;
  if (*pos < view_.autoplayFrom) --view_.autoplayFrom;
  if (shuffled_) std::erase(unshuffled_, key);
  view_.order = std::move(order);
  return true;
}

bool PlayQueue::move(std::uint32_t key, std::uint32_t position) {
  auto order = keys_of(view_.order);
  auto from = position_of(order, key);
  if (!from) return false;
  const auto to = std::min<std::uint32_t>(position, static_cast<std::uint32_t>(order.size() - 1));
  if (*from == to) return false;
  undo_.reset();
  const auto current = current_key();
  const bool was_autoplay = *from >= view_.autoplayFrom;
  order.erase(order.begin() + *from);
  order.insert(order.begin() + to, key);
  // The row joins the part it is dropped in: among autoplay's tracks it is
  // one of them, above them the person's; right at the boundary it keeps
  // its part.
  const auto boundary = view_.autoplayFrom - (was_autoplay ? 0u : 1u);
  const bool now_autoplay = to > boundary || (to == boundary && was_autoplay);
  view_.autoplayFrom = now_autoplay ? boundary : boundary + 1;
  if (current) view_.current = position_of(order, *current);
  if (shuffled_ && was_autoplay != now_autoplay) {
    // The order shuffle off returns to keeps autoplay's tracks at its end.
    std::erase(unshuffled_, key);
    const auto tail = static_cast<std::uint32_t>(order.size()) - view_.autoplayFrom;
    const auto others_in_tail = now_autoplay ? tail - 1 : tail;
    unshuffled_.insert(unshuffled_.end() - others_in_tail, key);
  }
  view_.order = std::move(order);
  return true;
}

bool PlayQueue::jump(std::uint32_t position) {
  if (position >= view_.order.size()) return false;
  view_.current = position;
  return true;
}

void PlayQueue::clear() {
  auto key = current_key();
  undo_ = Undo{view_, unshuffled_, key.value_or(0)};
  if (!key) {
    view_.order = std::vector<std::uint32_t>{};
    view_.current.reset();
    view_.autoplayFrom = 0;
    unshuffled_.clear();
    return;
  }
  view_.order = std::vector<std::uint32_t>{*key};
  view_.current = 0;
  view_.autoplayFrom = 1;
  if (shuffled_) unshuffled_ = {*key};
}

bool PlayQueue::can_undo_clear() const {
  return undo_.has_value() && current_key().value_or(0) == undo_->current_key;
}

bool PlayQueue::undo_clear() {
  if (!can_undo_clear()) return false;
  view_.order = undo_->view.order;
  view_.current = undo_->view.current;
  view_.autoplayFrom = undo_->view.autoplayFrom;
  // Entries added since stay in `entries` unused; keys stay valid.
  unshuffled_ = std::move(undo_->unshuffled);
  undo_.reset();
  return true;
}

void PlayQueue::set_shuffle(bool on, std::mt19937_64& random) {
  if (on == shuffled_) return;
  undo_.reset();
  const auto current = current_key();
  if (on) {
    unshuffled_ = keys_of(view_.order);
    std::vector<std::uint32_t> mine(view_.order.begin(), view_.order.begin() + view_.autoplayFrom);
    const bool current_is_mine = current && view_.current < view_.autoplayFrom;
    if (current_is_mine) std::erase(mine, *current);
    std::shuffle(mine.begin(), mine.end(), random);
    std::vector<std::uint32_t> order;
    order.reserve(view_.order.size());
    if (current_is_mine) order.push_back(*current);
    order.insert(order.end(), mine.begin(), mine.end());
    order.insert(order.end(), view_.order.begin() + view_.autoplayFrom, view_.order.end());
    if (current) view_.current = current_is_mine ? 0 : position_of(order, *current);
    view_.order = std::move(order);
    shuffled_ = true;
    return;
  }
  const auto autoplay_count = static_cast<std::uint32_t>(view_.order.size()) - view_.autoplayFrom;
  view_.order = std::move(unshuffled_);
  unshuffled_.clear();
  view_.autoplayFrom = static_cast<std::uint32_t>(view_.order.size()) - autoplay_count;
  if (current) view_.current = position_of(*view_.order, *current);
  shuffled_ = false;
}

std::optional<std::uint32_t> PlayQueue::playable_from(std::int64_t from, int step) const {
  const auto n = static_cast<std::int64_t>(view_.order.size());
  for (std::int64_t i = from; i >= 0 && i < n; i += step) {
    if (view_.entries[view_.order[static_cast<std::size_t>(i)]].playable()) {
      return static_cast<std::uint32_t>(i);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> PlayQueue::next_position(bool at_end) const {
  if (view_.order.empty()) return std::nullopt;
  if (!view_.current) return playable_from(0, 1);
  const auto here = static_cast<std::int64_t>(*view_.current);
  if (at_end && repeat_ == Repeat::one && view_.entries[view_.order[*view_.current]].playable()) {
    return view_.current;
  }
  if (auto next = playable_from(here + 1, 1)) return next;
  if (repeat_ != Repeat::all) return std::nullopt;
  auto wrapped = playable_from(0, 1);
  if (wrapped && *wrapped <= here) return wrapped;
  return std::nullopt;
}

std::optional<std::uint32_t> PlayQueue::previous_position() const {
  if (!view_.current) return std::nullopt;
  const auto here = static_cast<std::int64_t>(*view_.current);
  if (auto prev = playable_from(here - 1, -1)) return prev;
  if (repeat_ != Repeat::all) return std::nullopt;
  auto wrapped = playable_from(static_cast<std::int64_t>(view_.order.size()) - 1, -1);
  if (wrapped && *wrapped > here) return wrapped;
  return std::nullopt;
}

bool PlayQueue::holds(std::uint64_t track_id) const {
  return std::any_of(view_.entries.begin(), view_.entries.end(),
                     [&](const TrackInfo& t) { return t.id == track_id; });
}

std::vector<std::uint32_t> PlayQueue::unshuffled_positions() const {
  if (!shuffled_) return {};
  std::vector<std::uint32_t> position_of_key(view_.entries.size(), 0);
  for (std::uint32_t i = 0; i < view_.order.size(); ++i) position_of_key[view_.order[i]] = i;
  std::vector<std::uint32_t> out;
  out.reserve(unshuffled_.size());
  for (auto key : unshuffled_) out.push_back(position_of_key[key]);
  return out;
}

PlayQueue PlayQueue::restore(Saved saved) {
  PlayQueue q;
  const auto n = static_cast<std::uint32_t>(saved.entries.size());
  q.view_.entries = std::move(saved.entries);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  q.view_.order = order;
  if (saved.current && *saved.current < n) q.view_.current = saved.current;
  q.view_.autoplayFrom = std::min(saved.autoplayFrom, n);
  q.repeat_ = saved.repeat;
  q.shuffled_ = saved.shuffled;
  if (q.shuffled_) {
    // Only a whole permutation of the entries is an order to return to.
    auto sorted = saved.unshuffled;
    std::sort(sorted.begin(), sorted.end());
    q.unshuffled_ = sorted == order ? std::move(saved.unshuffled) : order;
  }
  return q;
}

}  // namespace tolvena
