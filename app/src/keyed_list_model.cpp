#include "keyed_list_model.hpp"

#include "paging_bridge.hpp"
#include "track_diff.hpp"

namespace tolvena::app {

KeyedListModel::KeyedListModel(QList<QByteArray> role_names, QObject* parent, PagingBridge* paging)
    : QAbstractListModel(parent), role_names_(std::move(role_names)), paging_(paging) {
  if (paging_ != nullptr) {
    // Queued: views read a row while they build it.
    connect(
        paging_, &PagingBridge::endShown, this,
        [this] {
          if (canFetchMore({})) fetchMore({});
        },
        Qt::QueuedConnection);
  }
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (paging_ != nullptr && index.row() == count() - 1) paging_->end_shown();
  const auto& values = rows_[static_cast<std::size_t>(index.row())].values;
  const int at = role - (Qt::UserRole + 1);
  if (at < 0 || at >= values.size()) return {};
  return values[at];
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < role_names_.size(); ++i) names.insert(Qt::UserRole + 1 + i, role_names_[i]);
  return names;
}

bool KeyedListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !applying_ && paging_ != nullptr && paging_->can_fetch();
}

void KeyedListModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) paging_->fetch_more();
}

QVariantMap KeyedListModel::get(int row) const {
  QVariantMap out;
  if (row < 0 || row >= count()) return out;
  const auto& values = rows_[static_cast<std::size_t>(row)].values;
  for (int i = 0; i < role_names_.size() && i < values.size(); ++i) {
    out.insert(QString::fromUtf8(role_names_[i]), values[i]);
  }
  return out;
}

void KeyedListModel::set_rows(std::vector<Row> rows) {
  if (rows == rows_) return;
  std::vector<std::uint64_t> from, to;
  from.reserve(rows_.size());
  to.reserve(rows.size());
  for (const auto& r : rows_) from.push_back(r.id);
  for (const auto& r : rows) to.push_back(r.id);
  const int before = count();
  applying_ = true;
  const auto script = diff_ids(from, to, kMaxEdits);
  bool end_moved = false;
  if (!script) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    end_moved = true;
  } else {
    std::size_t row = 0, new_i = 0;
    std::vector<int> changed;
    for (const auto& e : *script) {
      const auto first = static_cast<int>(row);
      const auto last = static_cast<int>(row + e.count - 1);
      switch (e.kind) {
        case Edit::Kind::keep:
          for (std::size_t k = 0; k < e.count; ++k) {
            if (!(rows_[row + k].values == rows[new_i + k].values)) {
              rows_[row + k] = rows[new_i + k];
              changed.push_back(static_cast<int>(row + k));
            }
          }
          row += e.count;
          new_i += e.count;
          break;
        case Edit::Kind::remove:
          beginRemoveRows({}, first, last);
          rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
          endRemoveRows();
          break;
        case Edit::Kind::insert:
          beginInsertRows({}, first, last);
          rows_.insert(rows_.begin() + first, rows.begin() + static_cast<std::ptrdiff_t>(new_i),
                       rows.begin() + static_cast<std::ptrdiff_t>(new_i + e.count));
          endInsertRows();
          row += e.count;
          new_i += e.count;
          break;
      }
    }
    // One dataChanged per run of neighbouring rows.
    for (std::size_t i = 0; i < changed.size();) {
      std::size_t j = i;
      while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1) ++j;
      Q_EMIT dataChanged(index(changed[i]), index(changed[j]));
      i = j + 1;
    }
    end_moved = !script->empty() && script->back().kind == Edit::Kind::insert;
  }
  applying_ = false;
  if (count() != before) Q_EMIT countChanged();
  if (end_moved && paging_ != nullptr) paging_->end_moved();
}

}  // namespace tolvena::app
