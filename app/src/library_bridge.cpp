#include "library_bridge.hpp"

#include "links.hpp"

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
    default:
      return {};
  }
}

QHash<int, QByteArray> PlaylistListModel::roleNames() const {
  return {{KeyIdRole, "keyId"},
          {TitleRole, "title"},
          {WebUrlRole, "webUrl"},
          {SystemRole, "system"},
          {TrackCountRole, "trackCount"}};
}

void PlaylistListModel::set_rows(std::vector<Row> rows) {
  if (rows == rows_) return;
  const int before = count();
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  if (count() != before) Q_EMIT countChanged();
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
  const bool lists_changed = !s.system.same(state_.system) || !s.user.same(state_.user);
  state_ = s;
  if (lists_changed) {
    std::vector<PlaylistListModel::Row> rows;
    rows.reserve(s.system.size() + s.user.size());
    for (const auto& p : s.system) {
      rows.push_back({playlist_key_id(playlist_key::system{p.urn}), QString::fromStdString(p.title),
                      QString(), true, static_cast<int>(p.trackCount)});
    }
    for (const auto& p : s.user) {
      rows.push_back({playlist_key_id(playlist_key::user{p.id}), QString::fromStdString(p.title),
                      QString::fromStdString(p.permalinkUrl.value_or("")), false,
                      static_cast<int>(p.trackCount)});
    }
    playlists_.set_rows(std::move(rows));
    Q_EMIT playlistsStored();
  }
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
}

}  // namespace tolvena::app
