#pragma once
// People and playlists as the rows of a KeyedListModel, and the short texts
// their rows and a person's page show.

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

#include "keyed_list_model.hpp"
#include "tolvena/core/list_types.hpp"

namespace tolvena::app {

// userId, username, fullName (empty when it is the username), avatarUrl,
// permalinkUrl, verified, followersText, location.
QList<QByteArray> user_role_names();
std::vector<KeyedListModel::Row> user_rows(const UserList& users);

// playlistId, keyId, title, artist, artworkUrl, trackCount, permalinkUrl.
QList<QByteArray> playlist_role_names();
std::vector<KeyedListModel::Row> playlist_rows(const PlaylistList& playlists);

// "1 follower", "12,345 followers".
QString followers_text(std::uint64_t count);
// "City, Country", either alone, or empty; the country named from its
// two-letter code, which stands as it is when unknown.
QString location_text(const std::string& city, const std::string& country_code);
// The full name when it says more than the username; else empty.
QString other_name(const UserInfo& user);
// The playlist section's key id of a playlist: its id, and its secret token
// when it is private.
QString key_id_of(const UserPlaylistInfo& playlist);

}  // namespace tolvena::app
