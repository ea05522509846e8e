#include "track_flags.hpp"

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
  held = ids;
  std::unordered_set<std::uint64_t> next(ids.begin(), ids.end());
  QList<quint64> touched;
  for (auto id : next) {
    if (!members.contains(id)) touched.append(id);
  }
  for (auto id : members) {
    if (!next.contains(id)) touched.append(id);
  }
  members = std::move(next);
  if (!touched.isEmpty()) Q_EMIT changed(flag, touched);
}

}  // namespace tolvena::app
