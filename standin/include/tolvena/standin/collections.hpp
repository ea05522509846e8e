#pragma once
// The signed-in user's likes, reposts, followings and playlists as writes change them,
// with the paging the service uses. A likes or reposts cursor names the last
// entry a page consumed, and a followings page is read as of the list's
// version when paging began, so pages neither skip nor repeat entries when
// items are added or removed between two requests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/standin/catalogue.hpp"
#include "tolvena/standin/wire.hpp"

namespace tolvena::standin {

enum class CollectionKind { likes, reposts };

// One page: the visible entries, and the cursor of the next page when more remain.
struct CollectionPage {
  std::vector<CollectionEntry> items;
  std::optional<std::string> next_cursor;
  std::size_t start = 0;  // position of the page's first entry, hidden ones counted
};

// "2025-03-01T12:00:00.250Z,user-track-likes,000-00000000000123456-00000000001987654321"
std::string encode_cursor(CollectionKind collection, std::int64_t user_id,
                          const CollectionEntry& entry);
std::optional<CollectionEntry> decode_cursor(std::string_view cursor);

// The page of `entries` (sorted by `newer_first`) after `after`, as `Collections::page` takes it.
CollectionPage page_entries(const std::vector<CollectionEntry>& entries, CollectionKind kind,
                            std::int64_t user_id, const std::optional<CollectionEntry>& after,
                            std::size_t limit);

// A page of followed user ids, newest follow first.
struct FollowingsPage {
  std::vector<std::int64_t> user_ids;
  std::optional<std::size_t> next_offset;  // nothing after the last
  std::uint64_t as_of = 0;                 // the version the page was read at
};

class Collections {
 public:
  explicit Collections(const Catalogue& catalogue);

  // Takes entries after `cursor` (from the start when absent) until `limit` are
  // consumed; hidden entries count against the limit but are not returned, as on
  // the service. A page is never empty while visible entries remain.
  CollectionPage page(CollectionKind kind, const std::optional<CollectionEntry>& after,
                      std::size_t limit) const;

  // Adds or removes a track; false when it was already in that state.
  bool set(CollectionKind kind, std::int64_t track_id, bool present, std::int64_t now_ms);
  bool contains(CollectionKind kind, std::int64_t track_id) const;
  std::size_t visible_count(CollectionKind kind) const;

  // Follows or unfollows a user; false when it was already so.
  bool follow(std::int64_t user_id);
  bool unfollow(std::int64_t user_id);
  bool follows(std::int64_t user_id) const;
  // The followings from `offset` as they were at version `as_of` (now when
  // absent or later than now): a follow or unfollow made after paging began
  // shifts nothing on the later pages.
  FollowingsPage followings(std::size_t offset, std::size_t limit,
                            std::optional<std::uint64_t> as_of) const;

  // Rendering with the write counts: `f(deltas)` runs under the read lock.
  template <class F>
  auto with_deltas(F&& f) const {
    std::shared_lock lock(mutex_);
    return f(deltas_);
  }
  // A playlist write: `f(edits)` runs under the write lock, so that what it
  // checks still holds when it changes them.
  template <class F>
  auto edit_playlists(F&& f) {
    std::unique_lock lock(mutex_);
    return f(deltas_.playlists);
  }

 private:
  std::vector<CollectionEntry>& list(CollectionKind kind) {
    return kind == CollectionKind::likes ? likes_ : reposts_;
  }
  const std::vector<CollectionEntry>& list(CollectionKind kind) const {
    return kind == CollectionKind::likes ? likes_ : reposts_;
  }

  // One follow, kept after an unfollow so that older versions can still be read.
  struct FollowEntry {
    std::int64_t user_id = 0;
    std::uint64_t since = 0;  // the version that added it
    std::uint64_t until = 0;  // the version that removed it; 0 while followed
    bool visible_at(std::uint64_t version) const {
      return since <= version && (until == 0 || until > version);
    }
  };

  std::int64_t user_id_;
  mutable std::shared_mutex mutex_;
  std::vector<CollectionEntry> likes_, reposts_;
  std::vector<FollowEntry> follows_;  // oldest first
  std::uint64_t follows_version_ = 0;
  CountDeltas deltas_;
};

}  // namespace tolvena::standin
