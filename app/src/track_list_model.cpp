#include "track_list_model.hpp"

#include <algorithm>
#include <unordered_set>

#include "paging_bridge.hpp"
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
    TrackListModel::ArtistIdRole,
};

QString section_title(QueueSection section) {
  switch (section) {
    case QueueSection::earlier:
      return QStringLiteral("Earlier");
    case QueueSection::nowPlaying:
      return QStringLiteral("Now playing");
    case QueueSection::nextUp:
      return QStringLiteral("Next up");
    case QueueSection::autoplay:
      return QStringLiteral("Autoplay");
  }
  return {};
}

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

TrackListModel::TrackListModel(const TrackFlags* flags, QObject* parent, PagingBridge* paging)
    : QAbstractListModel(parent), flags_(flags), paging_(paging) {
  connect(flags_, &TrackFlags::changed, this, &TrackListModel::flags_changed);
  if (paging_ != nullptr) {
    connect(
        paging_, &PagingBridge::endShown, this,
        [this] {
          if (canFetchMore({})) fetchMore({});
        },
        Qt::QueuedConnection);
  }
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant TrackListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (paging_ != nullptr && index.row() == count() - 1) paging_->end_shown();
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
      // In the queue the current entry plays, not every entry of its track.
      if (queue_) return queue_->current == static_cast<std::uint32_t>(index.row());
      return flags_->playing(t.id);
    case EntryKeyRole:
      if (!queue_) return -1;
      return QVariant::fromValue<quint64>(queue_->order[static_cast<std::size_t>(index.row())]);
    case ArtistIdRole:
      return QVariant::fromValue<quint64>(t.artistId);
    case SectionRole:
      if (!queue_) return QString();
      return section_title(section_of(*queue_, static_cast<std::uint32_t>(index.row())));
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
      {EntryKeyRole, "entryKey"},
      {SectionRole, "section"},
      {ArtistIdRole, "artistId"},
  };
}

bool TrackListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !applying_ && paging_ != nullptr && paging_->can_fetch();
}

void TrackListModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) paging_->fetch_more();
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
  if (tracks.same(tracks_) && !queue_) return;
  const TrackList old = tracks_;  // keeps the rows' old values alive until the end
  const std::optional<QueueView> old_queue = std::exchange(queue_, std::nullopt);
  tracks_ = tracks;
  applying_ = true;
  const bool end_moved = apply(keys, [&](std::size_t i) { return &tracks[i]; });
  applying_ = false;
  if (end_moved && paging_ != nullptr) paging_->end_moved();
}

void TrackListModel::set_queue(const QueueView& view) {
  const bool same_rows =
      queue_ && view.order.same(queue_->order) && view.entries.same(queue_->entries);
  const std::optional<QueueView> old = std::exchange(queue_, view);  // keeps old rows alive
  tracks_ = TrackList();
  if (!same_rows) {
    RowKeys keys;
    keys.ids.assign(view.order.begin(), view.order.end());
    keys.digests.assign(view.order.size(), 0);  // an entry never changes what it shows
    const SharedRowKeys shared(std::move(keys));
    const auto row_of = [&](std::size_t i) {
      return &view.entries[view.order[i]];
    };
    if (!old || !reorder(shared, row_of)) apply(shared, row_of);
  }
  if (!old || old->current != view.current || old->autoplayFrom != view.autoplayFrom) {
    queue_marks_changed();
  }
}

TrackList TrackListModel::tracks() const {
  if (!queue_) return tracks_;
  std::vector<TrackInfo> out;
  out.reserve(rows_.size());
  for (const auto* row : rows_) out.push_back(*row);
  return out;
}

void TrackListModel::queue_marks_changed() {
  if (rows_.empty()) return;
  Q_EMIT dataChanged(index(0), index(count() - 1), {PlayingRole, SectionRole});
}

bool TrackListModel::reorder(const SharedRowKeys& keys,
                             const std::function<const TrackInfo*(std::size_t)>& row_of) {
  const auto& from = keys_->ids;
  const auto& to = keys->ids;
  if (from.size() != to.size() || from.empty()) return false;
  // The same entries? Entry keys are small and unique: a table answers.
  std::uint64_t largest = 0;
  for (auto k : from) largest = std::max(largest, k);
  std::vector<std::int64_t> old_row(largest + 1, -1);
  for (std::size_t i = 0; i < from.size(); ++i) old_row[from[i]] = static_cast<std::int64_t>(i);
  for (auto k : to) {
    if (k > largest || old_row[k] < 0) return false;
  }
  std::size_t first = 0;
  while (first < from.size() && from[first] == to[first]) ++first;
  if (first == from.size()) return true;  // nothing moved
  std::size_t last = from.size() - 1;
  while (from[last] == to[last]) --last;
  const auto at = [](const std::vector<std::uint64_t>& v, std::size_t i) {
    return v.begin() + static_cast<std::ptrdiff_t>(i);
  };
  // One row taken from `first` to `last`, or from `last` to `first`.
  const bool to_later =
      from[first] == to[last] && std::equal(at(from, first + 1), at(from, last + 1), at(to, first));
  const bool to_earlier =
      from[last] == to[first] && std::equal(at(from, first), at(from, last), at(to, first + 1));
  if (to_later || to_earlier) {
    // beginMoveRows wants the destination in the coordinates before the move.
    const auto src = static_cast<int>(to_later ? first : last);
    const auto dst = static_cast<int>(to_later ? last + 1 : first);
    beginMoveRows({}, src, src, {}, dst);
    for (std::size_t i = 0; i < to.size(); ++i) rows_[i] = row_of(i);
    keys_ = keys;
    endMoveRows();
    return true;
  }
  // A shuffle: one layout change, every persistent index following its row.
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  for (std::size_t i = 0; i < to.size(); ++i) rows_[i] = row_of(i);
  std::vector<std::int64_t> new_row(largest + 1, -1);
  for (std::size_t i = 0; i < to.size(); ++i) new_row[to[i]] = static_cast<std::int64_t>(i);
  const auto persistent = persistentIndexList();
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (const auto& idx : persistent) {
    moved.push_back(index(static_cast<int>(new_row[from[static_cast<std::size_t>(idx.row())]])));
  }
  keys_ = keys;
  changePersistentIndexList(persistent, moved);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

bool TrackListModel::apply(const SharedRowKeys& keys,
                           const std::function<const TrackInfo*(std::size_t)>& row_of) {
  const auto& from = keys_->ids;
  const auto& to = keys->ids;
  auto script = diff_ids(from, to, kMaxEdits);
  const bool shares_nothing = script && !from.empty() && !to.empty() &&
                              std::none_of(script->begin(), script->end(), [](const Edit& e) {
                                return e.kind == Edit::Kind::keep;
                              });
  const int before = count();
  if (!script || shares_nothing) {
    beginResetModel();
    keys_ = keys;
    rows_.clear();
    rows_.reserve(to.size());
    for (std::size_t i = 0; i < to.size(); ++i) rows_.push_back(row_of(i));
    endResetModel();
    if (count() != before) Q_EMIT countChanged();
    return true;
  }

  const SharedRowKeys old_keys = keys_;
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
          for (std::size_t k = 0; k < n; ++k) added.push_back(row_of(new_i + k));
          rows_.insert(rows_.begin() + first, added.begin(), added.end());
          endInsertRows();
        }
        row += n;
        new_i += n;
        break;
    }
  }
  // Every row now stands where the new list has it: point it there.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = row_of(i);
  keys_ = keys;
  std::sort(changed.begin(), changed.end());
  emit_changed_rows(changed, kContentRoles);
  if (count() != before) Q_EMIT countChanged();
  return !move && !script->empty() && script->back().kind == Edit::Kind::insert;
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
