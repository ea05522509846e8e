#include "track_list_model.hpp"

#include <algorithm>
#include <unordered_set>

#include "track_diff.hpp"

namespace tolvena::app {
namespace {

const QList<int> kContentRoles = {
    TrackListModel::IdRole,
    TrackListModel::TitleRole,
    TrackListModel::ArtistRole,
    TrackListModel::ArtworkUrlRole,
    TrackListModel::PermalinkUrlRole,
    TrackListModel::DurationMsRole,
    TrackListModel::DurationHumanRole,
    TrackListModel::DrmProtectedRole,
};

int flag_role(TrackFlags::Flag flag) {
  switch (flag) {
    case TrackFlags::Flag::liked:
      return TrackListModel::LikedRole;
    case TrackFlags::Flag::reposted:
      return TrackListModel::RepostedRole;
    case TrackFlags::Flag::playing:
      return TrackListModel::PlayingRole;
  }
  return TrackListModel::IdRole;
}

// A script that takes one row out and puts the same id back elsewhere: the
// row moved. Gives the removed and inserted positions in the script's walk.
struct SingleMove {
  std::size_t removed_at = 0;   // row index when the removal runs
  std::size_t inserted_at = 0;  // row index when the insertion runs
  bool remove_first = true;
  std::size_t old_index = 0;  // in the old list
  std::size_t new_index = 0;  // in the new list
};

std::optional<SingleMove> single_move(const std::vector<Edit>& script,
                                      std::span<const std::uint64_t> from,
                                      std::span<const std::uint64_t> to) {
  std::size_t row = 0, old_i = 0, new_i = 0;
  std::optional<std::size_t> removed_at, inserted_at;
  std::uint64_t removed_id = 0, inserted_id = 0;
  std::size_t old_index = 0, new_index = 0;
  bool remove_first = false;
  for (const auto& e : script) {
    switch (e.kind) {
      case Edit::Kind::keep:
        row += e.count;
        old_i += e.count;
        new_i += e.count;
        break;
      case Edit::Kind::remove:
        if (removed_at || e.count != 1) return std::nullopt;
        removed_at = row;
        removed_id = from[old_i];
        old_index = old_i;
        remove_first = !inserted_at;
        old_i += 1;
        break;
      case Edit::Kind::insert:
        if (inserted_at || e.count != 1) return std::nullopt;
        inserted_at = row;
        inserted_id = to[new_i];
        new_index = new_i;
        row += 1;
        new_i += 1;
        break;
    }
  }
  if (!removed_at || !inserted_at || removed_id != inserted_id) return std::nullopt;
  return SingleMove{*removed_at, *inserted_at, remove_first, old_index, new_index};
}

}  // namespace

TrackListModel::TrackListModel(const TrackFlags* flags, QObject* parent)
    : QAbstractListModel(parent), flags_(flags) {
  connect(flags_, &TrackFlags::changed, this, &TrackListModel::flags_changed);
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant TrackListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const TrackInfo& t = *rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
      return QString::fromStdString(t.title);
    case IdRole:
      return QVariant::fromValue<quint64>(t.id);
    case ArtistRole:
      return QString::fromStdString(t.artist);
    case ArtworkUrlRole:
      return t.artworkUrl ? QString::fromStdString(*t.artworkUrl) : QString();
    case PermalinkUrlRole:
      return QString::fromStdString(t.permalinkUrl);
    case DurationMsRole:
      return QVariant::fromValue<quint64>(t.durationMs);
    case DurationHumanRole:
      return QString::fromStdString(t.durationHuman);
    case DrmProtectedRole:
      return t.drmProtected;
    case BlockedRole:
      return t.blocked;
    case PreviewRole:
      return t.preview;
    case FullDurationHumanRole:
      // Made on demand: only previews show it, and they are few.
      return t.preview ? QString::fromStdString(duration_human(t.fullDurationMs))
                       : QString::fromStdString(t.durationHuman);
    case LikedRole:
      return flags_->liked(t.id);
    case RepostedRole:
      return flags_->reposted(t.id);
    case PlayingRole:
      return flags_->playing(t.id);
    default:
      return {};
  }
}

QHash<int, QByteArray> TrackListModel::roleNames() const {
  return {
      {IdRole, "trackId"},
      {TitleRole, "title"},
      {ArtistRole, "artist"},
      {ArtworkUrlRole, "artworkUrl"},
      {PermalinkUrlRole, "permalinkUrl"},
      {DurationMsRole, "durationMs"},
      {DurationHumanRole, "durationHuman"},
      {DrmProtectedRole, "drmProtected"},
      {BlockedRole, "blocked"},
      {PreviewRole, "preview"},
      {FullDurationHumanRole, "fullDurationHuman"},
      {LikedRole, "liked"},
      {RepostedRole, "reposted"},
      {PlayingRole, "playing"},
  };
}

QVariantMap TrackListModel::get(int row) const {
  QVariantMap out;
  if (row < 0 || row >= count()) return out;
  const auto names = roleNames();
  const auto idx = index(row);
  for (auto it = names.begin(); it != names.end(); ++it) {
    out.insert(QString::fromUtf8(it.value()), data(idx, it.key()));
  }
  return out;
}

void TrackListModel::set_tracks(const TrackList& tracks, const SharedRowKeys& keys) {
  if (tracks.same(tracks_)) return;
  const auto& from = keys_->ids;
  const auto& to = keys->ids;
  auto script = diff_ids(from, to, kMaxEdits);
  const bool shares_nothing = script && !from.empty() && !to.empty() &&
                              std::none_of(script->begin(), script->end(), [](const Edit& e) {
                                return e.kind == Edit::Kind::keep;
                              });
  if (!script || shares_nothing) {
    reset_to(tracks, keys);
    return;
  }

  const TrackList old = tracks_;  // keeps the rows' old values alive until the end
  const SharedRowKeys old_keys = keys_;
  const int before = count();
  // Rows that kept their place in the script but show something else now.
  std::vector<int> changed;
  auto compare_kept = [&](std::size_t old_i, std::size_t new_i) {
    if (old_keys->digests[old_i] != keys->digests[new_i]) {
      changed.push_back(static_cast<int>(new_i));
    }
  };

  const auto move = single_move(*script, from, to);
  if (move) {
    // beginMoveRows wants the destination in the coordinates before the move.
    const auto src = static_cast<int>(move->remove_first ? move->removed_at : move->removed_at - 1);
    const auto dst =
        static_cast<int>(move->remove_first ? move->inserted_at + 1 : move->inserted_at);
    beginMoveRows({}, src, src, {}, dst);
    const auto* row = rows_[static_cast<std::size_t>(src)];
    rows_.erase(rows_.begin() + src);
    rows_.insert(rows_.begin() + (dst > src ? dst - 1 : dst), row);
    endMoveRows();
    compare_kept(move->old_index, move->new_index);
  }
  std::size_t row = 0;
  std::size_t old_i = 0;
  std::size_t new_i = 0;
  for (const auto& e : *script) {
    const auto n = e.count;
    const auto first = static_cast<int>(row);
    const auto last = static_cast<int>(row + n - 1);
    switch (e.kind) {
      case Edit::Kind::keep:
        for (std::size_t k = 0; k < n; ++k) compare_kept(old_i + k, new_i + k);
        row += n;
        old_i += n;
        new_i += n;
        break;
      case Edit::Kind::remove:
        if (!move) {
          beginRemoveRows({}, first, last);
          rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
          endRemoveRows();
        }
        old_i += n;
        break;
      case Edit::Kind::insert:
        if (!move) {
          beginInsertRows({}, first, last);
          std::vector<const TrackInfo*> added;
          added.reserve(n);
          for (std::size_t k = 0; k < n; ++k) added.push_back(&tracks[new_i + k]);
          rows_.insert(rows_.begin() + first, added.begin(), added.end());
          endInsertRows();
        }
        row += n;
        new_i += n;
        break;
    }
  }
  // Every row now stands where the new list has it: point it there.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = &tracks[i];
  tracks_ = tracks;
  keys_ = keys;
  std::sort(changed.begin(), changed.end());
  emit_changed_rows(changed, kContentRoles);
  if (count() != before) Q_EMIT countChanged();
}

void TrackListModel::reset_to(const TrackList& tracks, const SharedRowKeys& keys) {
  const int before = count();
  beginResetModel();
  tracks_ = tracks;
  keys_ = keys;
  rows_.clear();
  rows_.reserve(tracks_.size());
  for (const auto& t : tracks_) rows_.push_back(&t);
  endResetModel();
  if (count() != before) Q_EMIT countChanged();
}

void TrackListModel::flags_changed(TrackFlags::Flag flag, const QList<quint64>& ids) {
  std::vector<int> rows;
  if (ids.size() <= 2) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (ids.contains(rows_[i]->id)) rows.push_back(static_cast<int>(i));
    }
  } else {
    const std::unordered_set<std::uint64_t> touched(ids.begin(), ids.end());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (touched.contains(rows_[i]->id)) rows.push_back(static_cast<int>(i));
    }
  }
  emit_changed_rows(rows, {flag_role(flag)});
}

// One dataChanged per run of neighbouring rows.
void TrackListModel::emit_changed_rows(const std::vector<int>& rows, const QList<int>& roles) {
  std::size_t i = 0;
  while (i < rows.size()) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    Q_EMIT dataChanged(index(rows[i]), index(rows[j]), roles);
    i = j + 1;
  }
}

}  // namespace tolvena::app
