#pragma once
// Playlist identity and summaries, and the list types the state records hold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolvena/pal/track_info.hpp"
#include "tolvena/shared.hpp"

namespace tolvena {

// An immutable, cheaply copied list of tracks.
using TrackList = Shared<std::vector<TrackInfo>>;

namespace playlist_key {
// A system playlist, identified by its service URN.
struct system {
  std::string urn;
  friend auto operator<=>(const system&, const system&) = default;
};
// A user playlist, identified by its numeric id; a private one is read
// with the secret token its link carries.
struct user {
  std::uint64_t id = 0;
  std::optional<std::string> secret;
  friend auto operator<=>(const user&, const user&) = default;
};
}  // namespace playlist_key

using PlaylistKey = std::variant<playlist_key::system, playlist_key::user>;

struct UserPlaylistInfo {
  std::uint64_t id = 0;
  std::string title;
  std::optional<std::string> artworkUrl;
  std::uint32_t trackCount = 0;
  std::optional<std::string> permalinkUrl;
  std::string artist;                      // the owner's name; empty in the library
  std::optional<std::string> secretToken;  // a private playlist's
  std::uint64_t ownerId = 0;               // 0 when the service did not say
  bool isPublic = true;
  friend bool operator==(const UserPlaylistInfo&, const UserPlaylistInfo&) = default;
};

// What a write to one of the person's own playlists sends: all of it, as
// the service takes the whole track list on each update.
struct PlaylistContent {
  std::string title;
  bool isPublic = true;
  std::vector<std::uint64_t> trackIds;  // in order; a track may be listed twice
  friend bool operator==(const PlaylistContent&, const PlaylistContent&) = default;
};

// The most tracks the service keeps in one playlist.
inline constexpr std::size_t kMaxPlaylistTracks = 500;

struct SystemPlaylistInfo {
  std::string urn;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> artworkUrl;
  std::uint32_t trackCount = 0;
  friend bool operator==(const SystemPlaylistInfo&, const SystemPlaylistInfo&) = default;
};

// Playlists as a person's page and the search list them.
using PlaylistList = Shared<std::vector<UserPlaylistInfo>>;

// A person as their page and the lists of people show them.
struct UserInfo {
  std::uint64_t id = 0;
  std::string username;
  std::string fullName;  // may be empty
  std::optional<std::string> avatarUrl;
  std::string permalinkUrl;
  bool verified = false;
  std::uint64_t followersCount = 0;
  std::uint64_t followingsCount = 0;
  std::uint32_t trackCount = 0;
  std::uint32_t playlistCount = 0;
  std::string description;  // plain text with new lines; may hold addresses
  std::string city;
  std::string countryCode;
  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

using UserList = Shared<std::vector<UserInfo>>;

}  // namespace tolvena
