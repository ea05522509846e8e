#pragma once
// The signed-in user's playlists as writes have changed them: new ones,
// edited copies of the catalogue's own, and the deleted. Reads look
// playlists up through it, so that every answer shows the writes. Not
// synchronised: `Collections` keeps one under its lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tolvena/error.hpp"
#include "tolvena/standin/catalogue.hpp"

namespace tolvena::standin {

inline constexpr std::size_t kMaxPlaylistTracks = 500;
inline constexpr std::size_t kMaxPlaylistTitleChars = 100;  // Unicode code points

// What a create or an update sends; a member left out keeps its value.
struct PlaylistChange {
  std::optional<std::string> title;
  std::optional<bool> is_private;
  std::optional<std::vector<std::int64_t>> track_ids;  // in order, duplicates kept
};

// Reads `{"playlist": {"title", "sharing", "tracks"}}`. The error's status is
// 400 when the body is not JSON or names no `playlist` object, 422 when a
// member has the wrong type or value; creating requires a title.
Result<PlaylistChange> read_playlist_change(std::string_view body, bool creating);

class PlaylistEdits {
 public:
  PlaylistEdits() = default;
  // New playlists get ids above every id the catalogue uses.
  explicit PlaylistEdits(const Catalogue& c);

  // The playlist as it now is; nullptr when unknown or deleted.
  const Playlist* find(const Catalogue& c, std::int64_t id) const;
  // A catalogue playlist as it now is; nullptr when deleted.
  const Playlist* current(const Playlist& p) const;
  bool is_deleted(std::int64_t id) const { return deleted_.contains(id); }
  // The user's playlist with this permalink as it now is, created ones first.
  const Playlist* find_by_permalink(const Catalogue& c, const User& user,
                                    std::string_view permalink) const;
  // The playlists made by writes, newest first.
  std::vector<const Playlist*> created() const;
  // Every playlist the signed-in user owns now, newest first, private ones too.
  std::vector<const Playlist*> own(const Catalogue& c) const;
  // A user's public sets that are not albums (or albums), as "/users/{id}/…"
  // lists them: newest first.
  std::vector<const Playlist*> sets_of(const Catalogue& c, const User& user, bool albums) const;
  // The playlist as it now is, for a write: 404 when unknown or deleted, 403
  // when it is someone else's.
  Result<const Playlist*> writable(const Catalogue& c, std::int64_t id) const;

  // Each answers the playlist as it is after the write, or why it was refused
  // (the error's status: 403, 404 or 422); a refused write changes nothing.
  Result<Playlist> create(const Catalogue& c, const PlaylistChange& change, std::int64_t now_s);
  Result<Playlist> update(const Catalogue& c, std::int64_t id, const PlaylistChange& change,
                          std::int64_t now_s);
  Result<Playlist> remove(const Catalogue& c, std::int64_t id);

 private:
  // 422 naming the first id that is neither a track the user may add nor
  // already in `kept` (a track deleted since it was added stays where it was).
  Result<void> check_tracks(const Catalogue& c, const std::vector<std::int64_t>& ids,
                            const std::vector<std::int64_t>& kept) const;
  std::string unique_permalink(const Catalogue& c, const std::string& title) const;
  void apply(const Catalogue& c, Playlist& p, const PlaylistChange& change, std::int64_t now_s);

  std::unordered_map<std::int64_t, Playlist> changed_;  // created and edited, by id
  std::unordered_set<std::int64_t> deleted_;
  std::vector<std::int64_t> created_;  // oldest first
  std::int64_t next_id_ = 0;
  std::uint64_t writes_ = 0;  // varies each secret token
};

}  // namespace tolvena::standin
