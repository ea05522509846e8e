#pragma once
// The library: the system playlists, then the user's (those on their way
// to the service first), as one list model for the sidebar, with the
// loading and error state. New playlists are made and the person's own
// deleted here; each shows at once, and a refusal is told once.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "bridge.hpp"
#include "playlist_opener.hpp"
#include "tolvena/core/viewmodel/library.hpp"

namespace tolvena::app {

class PlaylistListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    KeyIdRole = Qt::UserRole + 1,
    TitleRole,
    WebUrlRole,
    SystemRole,
    TrackCountRole,
    OwnRole,
    PendingRole,
    IsPublicRole
  };

  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(rows_.size()); }

  struct Row {
    QString key_id;
    QString title;
    QString web_url;  // empty for system playlists and when the service gave none
    bool system = false;
    int track_count = 0;
    bool own = false;      // the signed-in person's: it takes edits and tracks dropped on it
    bool pending = false;  // asked for, not made yet; its key id names no playlist
    bool is_public = true;
    friend bool operator==(const Row&, const Row&) = default;
  };
  // Applies new rows; a reset only when the rows differ (the list is short).
  void set_rows(std::vector<Row> rows);

 signals:
  void countChanged();

 private:
  std::vector<Row> rows_;
};

// The sidebar's rows for a library: system, pending, then the user's.
std::vector<PlaylistListModel::Row> library_rows(const LibraryState& s);
// The person's own playlists, for "Add to Playlist": {keyId, title} each.
QVariantList own_playlists(const LibraryState& s);

class LibraryBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(tolvena::app::PlaylistListModel* playlists READ playlists CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(QVariantList ownPlaylists READ ownPlaylists NOTIFY playlistsStored)

 public:
  LibraryBridge(std::shared_ptr<LibraryViewModel> vm, QObject* parent);

  PlaylistListModel* playlists() { return &playlists_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  const LibraryState& state() const { return state_; }
  const std::shared_ptr<LibraryViewModel>& vm() const { return bridge_.vm(); }
  QVariantList ownPlaylists() const { return own_playlists(state_); }
  Q_INVOKABLE void refresh();

  // Why a typed title cannot be a playlist's; empty when it can.
  Q_INVOKABLE QString titleProblem(const QString& title) const;
  // Makes a playlist holding `tracks`; it is listed at once, and opened
  // (`openRequested`) once made when `open`. A bad title is told in
  // `refused` and nothing is asked.
  void create(const QString& title, bool is_public, std::vector<TrackInfo> tracks, bool open);
  // Deletes one of the person's own playlists; false for any other.
  bool delete_playlist(std::uint64_t id);
  // Whether the key id names one of the person's own playlists.
  bool owns(const QString& key_id) const;

  // The title of the first playlist in the library with this key; empty when none.
  QString title_of(const PlaylistKey& key) const;

 signals:
  void loadingChanged();
  void errorChanged();
  // The playlists changed (titles may have).
  void playlistsStored();
  // The service refused a create or a delete; once per refusal.
  void refused(const QString& message);
  // A playlist made from the sidebar or the menu, to show.
  void openRequested(const QString& key_id);

 private:
  void store(const LibraryState& s);

  PlaylistListModel playlists_;
  LibraryState state_;
  bool loading_ = false;
  QString error_;
  std::uint64_t refusals_seen_ = 0;
  PlaylistOpener opener_;
  Bridge<LibraryViewModel> bridge_;
};

}  // namespace tolvena::app
