#include "track_flags.hpp"

#include <algorithm>

namespace tolvena::app {

void TrackFlags::set_liked(const IdSet& ids) {
  set_members(Flag::liked, liked_ids_, liked_, ids);
}

void TrackFlags::set_reposted(const IdSet& ids) {
  set_members(Flag::reposted, reposted_ids_, reposted_, ids);
}

void TrackFlags::set_playing(std::optional<std::uint64_t> id) {
  if (id == playing_) return;
  QList<quint64> touched;
  if (playing_) touched.append(*playing_);
  if (id) touched.append(*id);
  playing_ = id;
  Q_EMIT changed(Flag::playing, touched);
}

void TrackFlags::set_members(Flag flag, IdSet& held, std::unordered_set<std::uint64_t>& members,
                             const IdSet& ids) {
  if (ids.same(held)) return;  // the same shared set: nothing can have changed
  // A toggle keeps the other ids in order: only the middle between the
  // common head and tail can hold what changed, so a toggle among 10,000
  // likes compares integers instead of rebuilding a set.
  const auto& before = *held;
  const auto& after = *ids;
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  const auto middle = (before.size() - head - tail) + (after.size() - head - tail);
  QList<quint64> touched;
  if (middle > kFewChanges) {
    std::unordered_set<std::uint64_t> next(after.begin(), after.end());
    for (auto id : next) {
      if (!members.contains(id)) touched.append(id);
    }
    for (auto id : members) {
      if (!next.contains(id)) touched.append(id);
    }
    members = std::move(next);
  } else {
    for (std::size_t i = head; i < after.size() - tail; ++i) {
      if (members.insert(after[i]).second) touched.append(after[i]);
    }
    for (std::size_t i = head; i < before.size() - tail; ++i) {
      const auto id = before[i];
      // Still listed elsewhere (a set read from the service may repeat an id).
      if (std::find(after.begin(), after.end(), id) != after.end()) continue;
      if (members.erase(id) > 0) touched.append(id);
    }
  }
  held = ids;
  if (!touched.isEmpty()) Q_EMIT changed(flag, touched);
}

}  // namespace tolvena::app
