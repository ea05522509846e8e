#pragma once
// The elements of the service's collections: stream items, like items and
// search items.

#include <string>
#include <variant>

#include "trackwire/models/playlist.hpp"
#include "trackwire/models/track.hpp"
#include "trackwire/models/user.hpp"

namespace trackwire {

namespace stream_item {
// "type": "track"
struct track_post {
  RawTrack track;
  friend bool operator==(const track_post&, const track_post&) = default;
};
// "type": "playlist"
struct playlist_post {
  Playlist playlist;
  friend bool operator==(const playlist_post&, const playlist_post&) = default;
};
// "type": "track-repost"
struct track_repost {
  RawTrack track;
  friend bool operator==(const track_repost&, const track_repost&) = default;
};
// "type": "playlist-repost"
struct playlist_repost {
  Playlist playlist;
  friend bool operator==(const playlist_repost&, const playlist_repost&) = default;
};
}  // namespace stream_item

// One entry of "/stream". `user` is whoever posted or reposted it; a
// reposted track keeps its own uploader in `track.user`. "uuid" and
// "caption" are optional text, checked and not kept.
struct StreamItem {
  std::string created_at;
  User user;
  std::variant<stream_item::track_post, stream_item::playlist_post, stream_item::track_repost,
               stream_item::playlist_repost>
      payload;
  friend bool operator==(const StreamItem&, const StreamItem&) = default;
};

// {"created_at", "kind": "like", "track"}
struct TrackLike {
  std::string created_at;
  std::string kind;
  RawTrack track;
  friend bool operator==(const TrackLike&, const TrackLike&) = default;
};

// {"created_at", "kind": "like", "playlist"}
struct PlaylistLike {
  std::string created_at;
  std::string kind;
  Playlist playlist;
  friend bool operator==(const PlaylistLike&, const PlaylistLike&) = default;
};

using LikeItem = std::variant<TrackLike, PlaylistLike>;

// A search result; its "kind" says which.
using SearchItem = std::variant<FullUser, RawTrack, Playlist>;

}  // namespace trackwire
