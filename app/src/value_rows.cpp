#include "value_rows.hpp"

#include <QLocale>

#include "links.hpp"

namespace tolvena::app {
namespace {

QString text(const std::string& s) {
  return QString::fromStdString(s);
}

QString text(const std::optional<std::string>& s) {
  return s ? QString::fromStdString(*s) : QString();
}

}  // namespace

QList<QByteArray> user_role_names() {
  return {"userId",       "username", "fullName",      "avatarUrl",
          "permalinkUrl", "verified", "followersText", "location"};
}

std::vector<KeyedListModel::Row> user_rows(const UserList& users) {
  std::vector<KeyedListModel::Row> rows;
  rows.reserve(users.size());
  for (const auto& u : users) {
    rows.push_back({u.id,
                    {QVariant::fromValue<quint64>(u.id), text(u.username), other_name(u),
                     text(u.avatarUrl), text(u.permalinkUrl), u.verified,
                     followers_text(u.followersCount), location_text(u.city, u.countryCode)}});
  }
  return rows;
}

QList<QByteArray> playlist_role_names() {
  return {"playlistId", "keyId", "title", "artist", "artworkUrl", "trackCount", "permalinkUrl"};
}

std::vector<KeyedListModel::Row> playlist_rows(const PlaylistList& playlists) {
  std::vector<KeyedListModel::Row> rows;
  rows.reserve(playlists.size());
  for (const auto& p : playlists) {
    rows.push_back(
        {p.id,
         {QVariant::fromValue<quint64>(p.id), key_id_of(p), text(p.title), text(p.artist),
          text(p.artworkUrl), static_cast<int>(p.trackCount), text(p.permalinkUrl)}});
  }
  return rows;
}

QString followers_text(std::uint64_t count) {
  const QString number = QLocale(QLocale::English).toString(static_cast<qulonglong>(count));
  return count == 1 ? QStringLiteral("1 follower") : number + QStringLiteral(" followers");
}

QString location_text(const std::string& city, const std::string& country_code) {
  QString country = text(country_code);
  if (!country.isEmpty()) {
    const auto territory = QLocale::codeToTerritory(country);
    if (territory != QLocale::AnyTerritory) country = QLocale::territoryToString(territory);
  }
  const QString place = text(city).trimmed();
  if (place.isEmpty()) return country;
  if (country.isEmpty()) return place;
  return place + QStringLiteral(", ") + country;
}

QString other_name(const UserInfo& user) {
  const QString full = text(user.fullName).trimmed();
  return full == text(user.username) ? QString() : full;
}

QString key_id_of(const UserPlaylistInfo& playlist) {
  return playlist_key_id(playlist_key::user{.id = playlist.id, .secret = playlist.secretToken});
}

}  // namespace tolvena::app
