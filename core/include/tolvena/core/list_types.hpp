#pragma once
// Playlist identity and summaries, and the list types the state records hold.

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
// A user playlist, identified by its numeric id.
struct user {
  std::uint64_t id = 0;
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
  friend bool operator==(const UserPlaylistInfo&, const UserPlaylistInfo&) = default;
};

struct SystemPlaylistInfo {
  std::string urn;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> artworkUrl;
  std::uint32_t trackCount = 0;
  friend bool operator==(const SystemPlaylistInfo&, const SystemPlaylistInfo&) = default;
};

}  // namespace tolvena
