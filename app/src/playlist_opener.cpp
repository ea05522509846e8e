#include "playlist_opener.hpp"

#include <algorithm>

namespace tolvena::app {

void PlaylistOpener::asked(std::string title, bool open) {
  asks_.push_back({std::move(title), open});
}

std::optional<std::uint64_t> PlaylistOpener::stored(const LibraryState& s) {
  // A sign-out numbers the playlists made from nothing again.
  if (s.created.seq < created_seen_) created_seen_ = s.created.seq;
  if (s.created.seq != created_seen_) {
    created_seen_ = s.created.seq;
    made_.push_back(s.created.id);
  }
  std::optional<std::uint64_t> open;
  std::erase_if(made_, [&](std::uint64_t id) {
    const auto made = std::find_if(s.user.begin(), s.user.end(),
                                   [&](const UserPlaylistInfo& p) { return p.id == id; });
    if (made == s.user.end()) return false;
    const auto ask = std::find_if(asks_.begin(), asks_.end(),
                                  [&](const Ask& a) { return a.title == made->title; });
    if (ask != asks_.end()) {
      if (ask->open && !open) open = id;
      asks_.erase(ask);
    }
    return true;
  });
  // A playlist made but not listed yet may still answer an ask.
  if (!made_.empty()) return open;
  // Each ask has a pending row until the playlist is made; one whose row
  // went without a playlist was refused. An ask whose row has not been
  // seen yet is younger than this state.
  std::vector<std::string> pending;
  for (const auto& p : s.creating) pending.push_back(p.title);
  std::erase_if(asks_, [&](Ask& a) {
    const auto row = std::find(pending.begin(), pending.end(), a.title);
    if (row == pending.end()) return a.shown;
    pending.erase(row);
    a.shown = true;
    return false;
  });
  return open;
}

}  // namespace tolvena::app
