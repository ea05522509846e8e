#include "library_bridge.hpp"

#include <algorithm>

#include "links.hpp"
#include "playlist_title.hpp"
#include "refusals.hpp"

namespace tolvena::app {

int PlaylistListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant PlaylistListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
      return row.title;
    case KeyIdRole:
      return row.key_id;
    case WebUrlRole:
      return row.web_url;
    case SystemRole:
      return row.system;
    case TrackCountRole:
      return row.track_count;
    case OwnRole:
      return row.own;
    case PendingRole:
      return row.pending;
    case IsPublicRole:
      return row.is_public;
    default:
      return {};
  }
}

QHash<int, QByteArray> PlaylistListModel::roleNames() const {
  return {{KeyIdRole, "keyId"},     {TitleRole, "title"},           {WebUrlRole, "webUrl"},
          {SystemRole, "system"},   {TrackCountRole, "trackCount"}, {OwnRole, "own"},
          {PendingRole, "pending"}, {IsPublicRole, "isPublic"}};
}

void PlaylistListModel::set_rows(std::vector<Row> rows) {
  if (rows == rows_) return;
  const int before = count();
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  if (count() != before) Q_EMIT countChanged();
}

namespace {

bool is_own(const LibraryState& s, const UserPlaylistInfo& p) {
  return s.ownId && p.ownerId == *s.ownId;
}

}  // namespace

std::vector<PlaylistListModel::Row> library_rows(const LibraryState& s) {
  std::vector<PlaylistListModel::Row> rows;
  rows.reserve(s.system.size() + s.creating.size() + s.user.size());
  for (const auto& p : s.system) {
    rows.push_back({.key_id = playlist_key_id(playlist_key::system{p.urn}),
                    .title = QString::fromStdString(p.title),
                    .system = true,
                    .track_count = static_cast<int>(p.trackCount)});
  }
  for (const auto& p : s.creating) {
    rows.push_back({.key_id = QStringLiteral("pending:%1").arg(p.seq),
                    .title = QString::fromStdString(p.title),
                    .own = true,
                    .pending = true,
                    .is_public = p.isPublic});
  }
  for (const auto& p : s.user) {
    rows.push_back({.key_id = playlist_key_id(playlist_key::user{p.id}),
                    .title = QString::fromStdString(p.title),
                    .web_url = QString::fromStdString(p.permalinkUrl.value_or("")),
                    .track_count = static_cast<int>(p.trackCount),
                    .own = is_own(s, p),
                    .is_public = p.isPublic});
  }
  return rows;
}

QVariantList own_playlists(const LibraryState& s) {
  QVariantList out;
  for (const auto& p : s.user) {
    if (!is_own(s, p)) continue;
    out.push_back(QVariantMap{{"keyId", playlist_key_id(playlist_key::user{p.id})},
                              {"title", QString::fromStdString(p.title)}});
  }
  return out;
}

LibraryBridge::LibraryBridge(std::shared_ptr<LibraryViewModel> vm, QObject* parent)
    : QObject(parent),
      playlists_(this),
      bridge_(this, [this](const LibraryState& s) { store(s); }) {
  bridge_.attach(std::move(vm));
}

void LibraryBridge::refresh() {
  bridge_.vm()->dispatch(library_cmd::refresh{});
}

QString LibraryBridge::titleProblem(const QString& title) const {
  auto checked = playlist_title(title);
  return checked ? QString() : QString::fromStdString(checked.error().what());
}

void LibraryBridge::create(const QString& title, bool is_public, std::vector<TrackInfo> tracks,
                           bool open) {
  auto checked = playlist_title(title);
  if (!checked) {
    Q_EMIT refused(QString::fromStdString(checked.error().what()));
    return;
  }
  auto text = checked->toStdString();
  opener_.asked(text, open);
  vm()->dispatch(library_cmd::create{
      .title = std::move(text), .isPublic = is_public, .tracks = std::move(tracks)});
}

bool LibraryBridge::delete_playlist(std::uint64_t id) {
  const bool own = std::any_of(state_.user.begin(), state_.user.end(),
                               [&](const auto& p) { return p.id == id && is_own(state_, p); });
  if (!own) return false;
  vm()->dispatch(library_cmd::deletePlaylist{id});
  return true;
}

bool LibraryBridge::owns(const QString& key_id) const {
  const auto key = parse_playlist_key_id(key_id);
  const auto* user = key ? std::get_if<playlist_key::user>(&*key) : nullptr;
  if (user == nullptr) return false;
  return std::any_of(state_.user.begin(), state_.user.end(),
                     [&](const auto& p) { return p.id == user->id && is_own(state_, p); });
}

QString LibraryBridge::title_of(const PlaylistKey& key) const {
  if (const auto* user = std::get_if<playlist_key::user>(&key)) {
    for (const auto& p : state_.user) {
      if (p.id == user->id) return QString::fromStdString(p.title);
    }
    return {};
  }
  const auto& urn = std::get<playlist_key::system>(key).urn;
  for (const auto& p : state_.system) {
    if (p.urn == urn) return QString::fromStdString(p.title);
  }
  return {};
}

void LibraryBridge::store(const LibraryState& s) {
  const bool lists_changed = !s.system.same(state_.system) || !s.user.same(state_.user) ||
                             !s.creating.same(state_.creating) || s.ownId != state_.ownId;
  state_ = s;
  if (lists_changed) {
    playlists_.set_rows(library_rows(s));
    Q_EMIT playlistsStored();
  }
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
  if (newly_refused(refusals_seen_, s.refusal)) {
    Q_EMIT refused(QString::fromStdString(s.refusal.message));
  }
  if (auto made = opener_.stored(s))
    Q_EMIT openRequested(playlist_key_id(playlist_key::user{*made}));
}

}  // namespace tolvena::app
