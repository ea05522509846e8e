#include "row_keys.hpp"

#include <functional>
#include <string_view>

namespace tolvena::app {
namespace {

// splitmix64's finaliser: spreads every input bit over the result.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
  return mix(seed ^ value);
}

std::uint64_t text(std::string_view s) {
  return std::hash<std::string_view>{}(s);
}

}  // namespace

std::uint64_t row_digest(const TrackInfo& t) {
  std::uint64_t h = mix(t.id);
  h = combine(h, text(t.title));
  h = combine(h, text(t.artist));
  h = combine(h, t.durationMs);
  // An absent artwork address and an empty one are told apart.
  h = combine(h, t.artworkUrl ? text(*t.artworkUrl) : 0x5eedULL);
  h = combine(h, text(t.permalinkUrl));
  h = combine(h, text(t.durationHuman));
  h = combine(h, t.fullDurationMs);
  h = combine(h, t.preview ? 3 : 4);
  h = combine(h, t.blocked ? 5 : 6);
  h = combine(h, t.artistId);
  return combine(h, t.drmProtected ? 1 : 2);
}

SharedRowKeys row_keys(const TrackList& tracks) {
  RowKeys keys;
  keys.ids.reserve(tracks.size());
  keys.digests.reserve(tracks.size());
  for (const auto& t : tracks) {
    keys.ids.push_back(t.id);
    keys.digests.push_back(row_digest(t));
  }
  return keys;
}

SharedRowKeys RowKeysCache::operator()(const TrackList& tracks) {
  std::lock_guard lock(mutex_);
  if (!tracks.same(last_)) {
    last_keys_ = row_keys(tracks);
    last_ = tracks;
  }
  return last_keys_;
}

}  // namespace tolvena::app
