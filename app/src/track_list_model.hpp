#pragma once
// The one list model every track list uses (stream, likes, search results,
// playlists, the queue). Rows are keyed by track id (the queue's by entry):
// a new list is applied as the rows inserted, removed, moved and changed, a
// reorder of the same rows as a layout change, so a view keeps its scroll
// position and selection; the very same shared list costs nothing. Liked and
// reposted are roles read from the shared `TrackFlags`, and so is playing,
// but for the queue, where the current entry plays.
//
// A list that grows as it is scrolled loads its next page through Qt's
// `canFetchMore`/`fetchMore`, so any view asks the same way, once it shows
// the last row. Qt 6.4's ListView asks as it makes a last row afresh, but not
// when it binds the last row from its pool of reused rows, and it asks once as
// it is made, wherever it stands: so reading the last row's data is what
// counts as showing it, and the model then asks through `fetchMore` itself.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "row_keys.hpp"
#include "tolvena/core/list_types.hpp"
#include "tolvena/core/playback/play_queue.hpp"
#include "track_flags.hpp"

Q_MOC_INCLUDE("paging_bridge.hpp")

namespace tolvena::app {

class PagingBridge;

class TrackListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // The next page, for the list's footer; null for a list that never grows.
  Q_PROPERTY(tolvena::app::PagingBridge* more READ more CONSTANT)

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,
    ArtistRole,
    ArtworkUrlRole,
    PermalinkUrlRole,
    DurationMsRole,
    DurationHumanRole,
    DrmProtectedRole,
    BlockedRole,
    PreviewRole,
    FullDurationHumanRole,
    LikedRole,
    RepostedRole,
    PlayingRole,
    EntryKeyRole,  // the queue's: which entry a row is
    SectionRole,   // the queue's: "Now playing", "Next up", "Autoplay" or "Earlier"
    ArtistIdRole,  // the uploader's user id, for their page; 0 when not known
  };
  Q_ENUM(Role)

  // Lists that differ by more than this many insertions and removals are
  // replaced with a reset: past it, the diff costs more than it saves.
  static constexpr std::size_t kMaxEdits = 2000;

  // `paging`, for a list that grows, must outlive the model.
  TrackListModel(const TrackFlags* flags, QObject* parent = nullptr,
                 PagingBridge* paging = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  int count() const { return static_cast<int>(rows_.size()); }
  PagingBridge* more() const { return paging_; }

  // Applies a new list by difference (main thread), comparing the rows'
  // keys; `keys` must be `row_keys(tracks)`, made where the list was published.
  void set_tracks(const TrackList& tracks, const SharedRowKeys& keys);
  // The play queue: `view.entries` in `view.order`, keyed by entry.
  void set_queue(const QueueView& view);
  // The tracks in row order (a copy for the queue).
  TrackList tracks() const;

  // Every role of one row by name, for context menus; empty when out of range.
  Q_INVOKABLE QVariantMap get(int row) const;

 signals:
  void countChanged();

 private:
  // Applies new keys by difference, `row_of(i)` being the new list's row i.
  // True when the last row is a new one (rows appended, or a reset): a view
  // then makes it afresh and asks for more there.
  bool apply(const SharedRowKeys& keys, const std::function<const TrackInfo*(std::size_t)>& row_of);
  // The same keys in another order: one move, or a layout change.
  bool reorder(const SharedRowKeys& keys,
               const std::function<const TrackInfo*(std::size_t)>& row_of);
  void queue_marks_changed();
  void flags_changed(TrackFlags::Flag flag, const QList<quint64>& ids);
  void emit_changed_rows(const std::vector<int>& rows, const QList<int>& roles);

  const TrackFlags* flags_;
  PagingBridge* const paging_;
  // Set while a new list is applied: a view asks for more on a reset, but the
  // new list came with its first page, and the end is where the view asks.
  bool applying_ = false;
  TrackList tracks_;
  std::optional<QueueView> queue_;  // set for the play queue
  SharedRowKeys keys_;
  // What each row shows; points into `tracks_` (into the old list as well
  // while a new one is being applied).
  std::vector<const TrackInfo*> rows_;
};

}  // namespace tolvena::app
