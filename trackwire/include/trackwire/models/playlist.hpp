#pragma once
// The service's playlist object, as it arrives in stream posts and reposts,
// likes, search results and a person's lists.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "trackwire/models/track.hpp"
#include "trackwire/models/user.hpp"

namespace trackwire {

// A playlist's "tracks" mix full tracks (with a "user") and stubs.
using PlaylistTrack = std::variant<RawTrack, TrackStub>;

// Required: "id", "kind", "title", "permalink_url", "user". Kept when
// present: "artwork_url", "secret_token", "is_album". Optional, checked
// and not kept: "description", "permalink", "uri",
// "created_at", "last_modified", "display_date", "published_at" (often
// null), "release_date", "genre", "tag_list", "label_name", "license",
// "sharing", "embeddable_by", "purchase_title",
// "purchase_url", "monetization_model", "policy", "set_type" (text);
// "user_id", "likes_count", "reposts_count" (integers); "public",
// "managed_by_feeds" (booleans). Playlists inside likes are
// compact: no "tracks", "description" or "genre".
struct Playlist {
  std::uint64_t id = 0;
  std::string kind;
  std::string title;
  std::string permalink_url;
  User user;
  std::optional<std::int64_t> duration_ms;  // can exceed a billion
  std::optional<std::int64_t> track_count;
  std::optional<std::vector<PlaylistTrack>> tracks;
  std::optional<std::string> artwork_url;
  std::optional<std::string> secret_token;  // a private playlist's, needed to read it again
  std::optional<bool> is_album;
  std::optional<std::string> sharing;  // "public" or "private"

  friend bool operator==(const Playlist&, const Playlist&) = default;
};

}  // namespace trackwire
