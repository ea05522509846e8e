#pragma once
// The service's user records: the reduced user nested in tracks, playlists and
// stream items, and the full user of "/me" and of search results.

#include <cstdint>
#include <optional>
#include <string>

namespace trackwire {

// The reduced user. Required: "id", "kind", "username", "permalink",
// "permalink_url", "uri", "urn", "avatar_url". Kept when present and not
// null: "full_name", "city", "country_code" (both often null),
// "followers_count", "verified". Checked for type, not kept: "first_name",
// "last_name", "last_modified", "station_urn", "station_permalink" (text),
// "badges" (object).
struct User {
  std::uint64_t id = 0;
  std::string kind;
  std::string username;
  std::string permalink_url;
  std::string avatar_url;
  // What a person's page shows; often null or absent in reduced users.
  std::optional<std::string> full_name;
  std::optional<std::string> city;
  std::optional<std::string> country_code;
  std::optional<std::int64_t> followers_count;
  std::optional<bool> verified;

  friend bool operator==(const User&, const User&) = default;
};

// The signed-in user ("/me") and users in search results: the reduced user
// plus counts, which may be null ("reposts_count" is). Also checked, not
// kept: "created_at" (text), "visuals",
// "creator_subscription" (objects), "creator_subscriptions" (array).
struct FullUser : User {
  std::optional<std::string> description;  // plain text with new lines; may be null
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
