#pragma once
// The service's user records: the reduced user nested in tracks, playlists and
// stream items, and the full user of "/me" and of search results.

#include <cstdint>
#include <optional>
#include <string>

namespace trackwire {

// The reduced user. Required: "id", "kind", "username", "permalink",
// "permalink_url", "uri", "urn", "avatar_url". Checked for type when present
// and not null, but not kept: "first_name", "last_name", "full_name",
// "last_modified", "city", "country_code" (both often null), "station_urn",
// "station_permalink" (text), "followers_count" (integer), "verified"
// (boolean), "badges" (object).
struct User {
  std::uint64_t id = 0;
  std::string kind;
  std::string username;
  std::string permalink_url;
  std::string avatar_url;

  friend bool operator==(const User&, const User&) = default;
};

// The signed-in user ("/me") and users in search results: the reduced user
// plus counts, which may be null ("reposts_count" is). Also checked, not
// kept: "created_at", "description" (text), "visuals",
// "creator_subscription" (objects), "creator_subscriptions" (array).
struct FullUser : User {
  std::optional<std::int64_t> likes_count;
  std::optional<std::int64_t> track_count;
  std::optional<std::int64_t> groups_count;
  std::optional<std::int64_t> reposts_count;
  std::optional<std::int64_t> comments_count;
  std::optional<std::int64_t> playlist_count;
  std::optional<std::int64_t> followings_count;
  std::optional<std::int64_t> playlist_likes_count;

  friend bool operator==(const FullUser&, const FullUser&) = default;
};

}  // namespace trackwire
