#pragma once
// Playlist key texts and the addresses the context menus open and copy.

#include <QString>
#include <cstdint>
#include <optional>

#include "tolvena/core/list_types.hpp"

namespace tolvena::app {

// "user:" and the decimal id, or "system:" and the urn: the key of the
// playlist bridge cache and of the playlist section.
QString playlist_key_id(const PlaylistKey& key);
// The key a key id names; nothing for any other text.
std::optional<PlaylistKey> parse_playlist_key_id(const QString& key_id);

// The artist's page derived from a track page: the address up to its last
// "/", after dropping one trailing "/". Empty when there is none.
QString artist_url(const QString& permalink_url);
// "tolvena://track/{id}".
QString track_link(std::uint64_t track_id);
// "tolvena://playlist/{id}" or "tolvena://system-playlist/{urn}", the urn unescaped.
QString playlist_link(const PlaylistKey& key);

}  // namespace tolvena::app
