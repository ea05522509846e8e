#pragma once
// The signed-in user's likes and reposts as writes change them, with the
// cursor paging the service uses: a cursor names the last entry a page
// consumed, so pages neither skip nor repeat entries when likes are added or
// removed between two requests.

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

  // Rendering with the write counts: `f(deltas)` runs under the read lock.
  template <class F>
  auto with_deltas(F&& f) const {
    std::shared_lock lock(mutex_);
    return f(deltas_);
  }

 private:
  std::vector<CollectionEntry>& list(CollectionKind kind) {
    return kind == CollectionKind::likes ? likes_ : reposts_;
  }
  const std::vector<CollectionEntry>& list(CollectionKind kind) const {
    return kind == CollectionKind::likes ? likes_ : reposts_;
  }

  std::int64_t user_id_;
  mutable std::shared_mutex mutex_;
  std::vector<CollectionEntry> likes_, reposts_;
  CountDeltas deltas_;
};

}  // namespace tolvena::standin
