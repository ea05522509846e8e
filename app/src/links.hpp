#pragma once
// Playlist key texts and the addresses the context menus copy.

#include <QString>
#include <cstdint>
#include <optional>

#include "tolvena/core/list_types.hpp"

namespace tolvena::app {

// "user:" and the decimal id (then ":" and the secret token for a private
// playlist), or "system:" and the urn: the key of the playlist bridge cache
// and of the playlist section.
QString playlist_key_id(const PlaylistKey& key);
// The key a key id names; nothing for any other text. A secret token holds
// only letters, digits, "_" and "-".
std::optional<PlaylistKey> parse_playlist_key_id(const QString& key_id);

// "tolvena://track/{id}".
QString track_link(std::uint64_t track_id);
// "tolvena://playlist/{id}" or "tolvena://system-playlist/{urn}", the urn unescaped.
QString playlist_link(const PlaylistKey& key);

}  // namespace tolvena::app
