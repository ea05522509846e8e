#include "links.hpp"

#include <algorithm>

namespace tolvena::app {
namespace {

const QString kUserPrefix = QStringLiteral("user:");
const QString kSystemPrefix = QStringLiteral("system:");

bool is_secret(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
  });
}

}  // namespace

QString playlist_key_id(const PlaylistKey& key) {
  if (const auto* user = std::get_if<playlist_key::user>(&key)) {
    QString id = kUserPrefix + QString::number(user->id);
    if (user->secret) id += u':' + QString::fromStdString(*user->secret);
    return id;
  }
  return kSystemPrefix + QString::fromStdString(std::get<playlist_key::system>(key).urn);
}

std::optional<PlaylistKey> parse_playlist_key_id(const QString& key_id) {
  if (key_id.startsWith(kUserPrefix)) {
    const auto rest = key_id.mid(kUserPrefix.size());
    const auto colon = rest.indexOf(u':');
    const auto digits = colon < 0 ? rest : rest.left(colon);
    bool ok = false;
    const auto id = digits.toULongLong(&ok);
    // toULongLong accepts a sign and blanks; a key id never has them.
    if (!ok || digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
          return c >= u'0' && c <= u'9';
        })) {
      return std::nullopt;
    }
    playlist_key::user key{.id = id, .secret = std::nullopt};
    if (colon >= 0) {
      // The token goes into a request's query: nothing but its own alphabet.
      const auto secret = rest.mid(colon + 1);
      if (!is_secret(secret)) return std::nullopt;
      key.secret = secret.toStdString();
    }
    return key;
  }
  if (key_id.startsWith(kSystemPrefix)) {
    return playlist_key::system{key_id.mid(kSystemPrefix.size()).toStdString()};
  }
  return std::nullopt;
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
