#pragma once
// The service's playlist object, as it arrives in stream posts and reposts,
// likes and search results. Nothing of it reaches the core records; it is
// read so that a malformed one is noticed.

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

struct Playlist {
  // Required.
  std::uint64_t id = 0;
  std::string kind;
  std::string title;
  std::string permalink_url;
  User user;

  // Optional. Playlists inside likes are compact: no "tracks", no
  // "description", no "genre".
  std::optional<std::string> description;
  std::optional<std::string> artwork_url;
  std::optional<std::string> permalink;
  std::optional<std::string> uri;
  std::optional<std::uint64_t> user_id;
  std::optional<std::string> created_at;
  std::optional<std::string> last_modified;
  std::optional<std::string> display_date;
  std::optional<std::string> published_at;
  std::optional<std::string> release_date;
  std::optional<std::int64_t> duration_ms;  // can exceed a billion
  std::optional<std::int64_t> track_count;
  std::optional<std::int64_t> likes_count;
  std::optional<std::int64_t> reposts_count;
  std::optional<std::string> genre;
  std::optional<std::string> tag_list;
  std::optional<std::string> label_name;
  std::optional<std::string> license;
  std::optional<bool> is_public;  // "public"
  std::optional<std::string> sharing;
  std::optional<std::string> secret_token;
  std::optional<std::string> embeddable_by;
  std::optional<std::string> purchase_title;
  std::optional<std::string> purchase_url;
  std::optional<std::string> monetization_model;
  std::optional<std::string> policy;
  std::optional<bool> managed_by_feeds;
  std::optional<std::string> set_type;
  std::optional<bool> is_album;
  std::optional<std::vector<PlaylistTrack>> tracks;

  friend bool operator==(const Playlist&, const Playlist&) = default;
};

}  // namespace trackwire
