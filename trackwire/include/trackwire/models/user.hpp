#pragma once
// The service's user records: the reduced user nested in tracks, playlists and
// stream items, and the full user of "/me" and of search results.

#include <cstdint>
#include <optional>
#include <string>

namespace trackwire {

// The reduced user. The identity members are always sent; the rest may be null.
struct User {
  std::uint64_t id = 0;
  std::string kind;
  std::string username;
  std::string permalink;
  std::string permalink_url;
  std::string uri;
  std::string urn;
  std::string avatar_url;
  std::optional<std::string> last_modified;
  std::optional<std::string> first_name;
  std::optional<std::string> last_name;
  std::optional<std::string> full_name;
  std::optional<std::int64_t> followers_count;
  std::optional<bool> verified;
  std::optional<std::string> city;          // often null or empty
  std::optional<std::string> country_code;  // often null
  std::optional<std::string> station_urn;
  std::optional<std::string> station_permalink;
  // "badges" must be an object or null; its flags are not kept.

  friend bool operator==(const User&, const User&) = default;
};

// The signed-in user ("/me") and users in search results: the reduced user
// plus counts and profile text. "visuals", "creator_subscription" and
// "creator_subscriptions" are checked for shape only.
struct FullUser : User {
  std::optional<std::string> created_at;
  std::optional<std::string> description;
  std::optional<std::int64_t> likes_count;
  std::optional<std::int64_t> track_count;
  std::optional<std::int64_t> groups_count;
  std::optional<std::int64_t> reposts_count;  // null in full users
  std::optional<std::int64_t> comments_count;
  std::optional<std::int64_t> playlist_count;
  std::optional<std::int64_t> followings_count;
  std::optional<std::int64_t> playlist_likes_count;

  friend bool operator==(const FullUser&, const FullUser&) = default;
};

}  // namespace trackwire
