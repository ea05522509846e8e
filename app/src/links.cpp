#include "links.hpp"

namespace tolvena::app {
namespace {

const QString kUserPrefix = QStringLiteral("user:");
const QString kSystemPrefix = QStringLiteral("system:");

}  // namespace

QString playlist_key_id(const PlaylistKey& key) {
  if (const auto* user = std::get_if<playlist_key::user>(&key)) {
    return kUserPrefix + QString::number(user->id);
  }
  return kSystemPrefix + QString::fromStdString(std::get<playlist_key::system>(key).urn);
}

std::optional<PlaylistKey> parse_playlist_key_id(const QString& key_id) {
  if (key_id.startsWith(kUserPrefix)) {
    bool ok = false;
    const auto digits = key_id.mid(kUserPrefix.size());
    const auto id = digits.toULongLong(&ok);
    // toULongLong accepts a sign and blanks; a key id never has them.
    if (!ok || digits.isEmpty() || !digits.front().isDigit()) return std::nullopt;
    return playlist_key::user{id};
  }
  if (key_id.startsWith(kSystemPrefix)) {
    return playlist_key::system{key_id.mid(kSystemPrefix.size()).toStdString()};
  }
  return std::nullopt;
}

QString artist_url(const QString& permalink_url) {
  QString url = permalink_url;
  if (url.endsWith(u'/')) url.chop(1);
  const auto slash = url.lastIndexOf(u'/');
  if (slash < 0) return {};
  return url.left(slash);
}

QString track_link(std::uint64_t track_id) {
  return QStringLiteral("tolvena://track/") + QString::number(track_id);
}

QString playlist_link(const PlaylistKey& key) {
  if (const auto* user = std::get_if<playlist_key::user>(&key)) {
    return QStringLiteral("tolvena://playlist/") + QString::number(user->id);
  }
  return QStringLiteral("tolvena://system-playlist/") +
         QString::fromStdString(std::get<playlist_key::system>(key).urn);
}

}  // namespace tolvena::app
