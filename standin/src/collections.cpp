/*
 * Holds the signed-in user's likes, reposts and follows as mutable copies of the catalogue's
 * lists, behind one shared mutex: reads take a shared lock, changes an exclusive one. Likes and
 * reposts stay sorted by `newer_first` and are paged by `page_entries`, whose cursors
 * `encode_cursor` writes and `decode_cursor` reads back into the entry to resume after. Each
 * change is tallied per id in `deltas_`. Follows form an append-only log stamped with a rising
 * version, an unfollow closing its entry, so `followings` can page as of a given version while
 * follows keep changing.
 */
#include "tolvena/standin/collections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

std::string_view cursor_kind(CollectionKind collection, ItemKind item) {
  if (collection == CollectionKind::likes) {
    return item == ItemKind::track ? "user-track-likes" : "user-playlist-likes";
  }
  return item == ItemKind::track ? "user-track-reposts" : "user-playlist-reposts";
}

}  // namespace

std::string encode_cursor(CollectionKind collection, std::int64_t user_id,
                          const CollectionEntry& entry) {
  // Ids are zero-padded to 17 digits: user 42 and item 7 give
  // "<time>,user-track-likes,000-00000000000000042-00000000000000007".
  return fmt::format("{},{},000-{:017}-{:017}", iso_time_ms(entry.created_at_ms),
                     cursor_kind(collection, entry.kind), user_id, entry.item_id);
}

// Reads only the time, the kind and the number after the last dash; the user id is not checked,
// and likes and reposts decode alike since only the item kind is kept.
std::optional<CollectionEntry> decode_cursor(std::string_view cursor) {
  const auto first = cursor.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = cursor.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto time = parse_iso_time_ms(cursor.substr(0, first));
  const auto kind = cursor.substr(first + 1, second - first - 1);
  const auto key = cursor.substr(second + 1);
  const auto dash = key.rfind('-');
  if (!time || dash == std::string_view::npos || !key.starts_with("000-")) return std::nullopt;
  const auto id = parse_u64(key.substr(dash + 1));
  // Ids beyond the signed 64-bit range are rejected rather than wrapped negative.
  if (!id || *id > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  CollectionEntry e;
  e.created_at_ms = *time;
  e.item_id = static_cast<std::int64_t>(*id);
  if (kind == "user-track-likes" || kind == "user-track-reposts") {
    e.kind = ItemKind::track;
  } else if (kind == "user-playlist-likes" || kind == "user-playlist-reposts") {
    e.kind = ItemKind::playlist;
  } else {
    return std::nullopt;
  }
  return e;
}

CollectionPage page_entries(const std::vector<CollectionEntry>& entries, CollectionKind kind,
                            std::int64_t user_id, const std::optional<CollectionEntry>& after,
                            std::size_t limit) {
  // Resumes at the first entry that `newer_first` orders after the cursor's entry; without a
  // cursor it starts at the top.
  auto it = after ? std::upper_bound(entries.begin(), entries.end(), *after, newer_first)
                  : entries.begin();
  CollectionPage page;
  page.start = static_cast<std::size_t>(it - entries.begin());
  std::size_t consumed = 0;
  const CollectionEntry* last = nullptr;
  // `limit` counts hidden entries too, but the page keeps going until it holds a visible item or
  // the list ends: with limit 2 and entries hidden, hidden, visible, three are consumed.
  while (it != entries.end() && (consumed < limit || page.items.empty())) {
    if (!it->hidden) page.items.push_back(*it);
    last = &*it;
    ++consumed;
    ++it;
  }
  // The cursor is built from the last consumed entry, hidden or not, and only when entries remain.
  if (it != entries.end() && last != nullptr)
    page.next_cursor = encode_cursor(kind, user_id, *last);
  return page;
}

Collections::Collections(const Catalogue& catalogue)
    : user_id_(catalogue.me_user().id), likes_(catalogue.likes), reposts_(catalogue.reposts) {
  deltas_.playlists = PlaylistEdits(catalogue);
  // The catalogue lists them newest first; kept oldest first so that a follow appends.
  for (auto it = catalogue.followings.rbegin(); it != catalogue.followings.rend(); ++it) {
    // Catalogue follows get version 0 and no end, which the log treats as present from the start.
    follows_.push_back({catalogue.users[it->user].id, 0, 0});
  }
}

CollectionPage Collections::page(CollectionKind kind, const std::optional<CollectionEntry>& after,
                                 std::size_t limit) const {
  std::shared_lock lock(mutex_);
  return page_entries(list(kind), kind, user_id_, after, limit);
}

bool Collections::set(CollectionKind kind, std::int64_t track_id, bool present,
                      std::int64_t now_ms) {
  std::unique_lock lock(mutex_);
  auto& entries = list(kind);
  auto& counts = kind == CollectionKind::likes ? deltas_.likes : deltas_.reposts;
  auto found = std::find_if(entries.begin(), entries.end(), [&](const CollectionEntry& e) {
    return !e.hidden && e.kind == ItemKind::track && e.item_id == track_id;
  });
  // Returns false without change when the track is already in the requested state, so repeated
  // likes or unlikes leave the counts alone.
  if ((found != entries.end()) == present) return false;
  if (present) {
    const CollectionEntry entry{now_ms, ItemKind::track, track_id, false};
    // Inserted at its sorted place; an entry equal to existing ones goes after them.
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, newer_first), entry);
    counts[track_id]++;
  } else {
    entries.erase(found);
    counts[track_id]--;
  }
  return true;
}

bool Collections::contains(CollectionKind kind, std::int64_t track_id) const {
  std::shared_lock lock(mutex_);
  const auto& entries = list(kind);
  return std::any_of(entries.begin(), entries.end(), [&](const CollectionEntry& e) {
    return !e.hidden && e.kind == ItemKind::track && e.item_id == track_id;
  });
}

std::size_t Collections::visible_count(CollectionKind kind) const {
  std::shared_lock lock(mutex_);
  const auto& entries = list(kind);
  return static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.hidden; }));
}

bool Collections::follow(std::int64_t user_id) {
  std::unique_lock lock(mutex_);
  const bool already = std::any_of(follows_.begin(), follows_.end(), [&](const FollowEntry& f) {
    return f.user_id == user_id && f.until == 0;
  });
  if (already) return false;
  // Each follow appends a new entry with the next version; refollowing after an unfollow adds a
  // second entry rather than reopening the old one.
  follows_.push_back({user_id, ++follows_version_, 0});
  deltas_.followers[user_id]++;
  deltas_.my_followings++;
  return true;
}

bool Collections::unfollow(std::int64_t user_id) {
  std::unique_lock lock(mutex_);
  auto found = std::find_if(follows_.begin(), follows_.end(), [&](const FollowEntry& f) {
    return f.user_id == user_id && f.until == 0;
  });
  if (found == follows_.end()) return false;
  // The entry stays in the log, closed at the new version, so pages read at an earlier version
  // still see it.
  found->until = ++follows_version_;
  deltas_.followers[user_id]--;
  deltas_.my_followings--;
  return true;
}

bool Collections::follows(std::int64_t user_id) const {
  std::shared_lock lock(mutex_);
  return std::any_of(follows_.begin(), follows_.end(),
                     [&](const FollowEntry& f) { return f.user_id == user_id && f.until == 0; });
}

FollowingsPage Collections::followings(std::size_t offset, std::size_t limit,
                                       std::optional<std::uint64_t> as_of) const {
  std::shared_lock lock(mutex_);
  FollowingsPage page;
  // A requested version beyond the current one is clamped to it; without one the current version
  // is used and returned for later pages.
  page.as_of = std::min(as_of.value_or(follows_version_), follows_version_);
  std::size_t position = 0;
  for (auto it = follows_.rbegin(); it != follows_.rend(); ++it) {
    if (!it->visible_at(page.as_of)) continue;
    // Offsets count only entries visible at `as_of`, newest first: offset 0 and limit 2 over three
    // visible entries give the two newest and `next_offset` 2.
    if (position >= offset) {
      if (page.user_ids.size() == limit) {
        page.next_offset = position;
        break;
      }
      page.user_ids.push_back(it->user_id);
    }
    ++position;
  }
  return page;
}

}  // namespace tolvena::standin
