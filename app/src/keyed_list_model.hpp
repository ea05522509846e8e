#pragma once
// A list model of small records keyed by id (people, playlists): each row is
// its id and one value per role. A new list is applied as the rows inserted,
// removed and changed, compared by id, so a view keeps its place while a
// list grows or a follow moves one person; the very same rows cost nothing.
// A list that grows as it is scrolled asks for its next page as the track
// lists do (see TrackListModel): reading the last row counts as showing it.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <vector>

Q_MOC_INCLUDE("paging_bridge.hpp")

namespace tolvena::app {

class PagingBridge;

class KeyedListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // The next page, for the list's footer; null for a list that never grows.
  Q_PROPERTY(tolvena::app::PagingBridge* more READ more CONSTANT)

 public:
  struct Row {
    std::uint64_t id = 0;
    QVariantList values;  // one per role, in the order of the role names
    friend bool operator==(const Row&, const Row&) = default;
  };

  // Past this many insertions and removals a new list replaces the rows.
  static constexpr std::size_t kMaxEdits = 2000;

  // Role i (from Qt::UserRole + 1) is named `role_names[i]`. `paging`, for a
  // list that grows, must outlive the model.
  KeyedListModel(QList<QByteArray> role_names, QObject* parent = nullptr,
                 PagingBridge* paging = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  int count() const { return static_cast<int>(rows_.size()); }
  PagingBridge* more() const { return paging_; }

  // Applies a new list by difference; every row must have a value per role.
  void set_rows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }

  // Every role of one row by name; empty when out of range.
  Q_INVOKABLE QVariantMap get(int row) const;

 signals:
  void countChanged();

 private:
  const QList<QByteArray> role_names_;
  PagingBridge* const paging_;
  bool applying_ = false;  // see TrackListModel
  std::vector<Row> rows_;
};

}  // namespace tolvena::app
