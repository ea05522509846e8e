#pragma once
// The library: the system playlists, then the user's own, as one list model
// for the sidebar, with the loading and error state.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QObject>
#include <QString>

#include "bridge.hpp"
#include "tolvena/core/viewmodel/library.hpp"

namespace tolvena::app {

class PlaylistListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { KeyIdRole = Qt::UserRole + 1, TitleRole, WebUrlRole, SystemRole, TrackCountRole };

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
    friend bool operator==(const Row&, const Row&) = default;
  };
  // Applies new rows; a reset only when the rows differ (the list is short).
  void set_rows(std::vector<Row> rows);

 signals:
  void countChanged();

 private:
  std::vector<Row> rows_;
};

class LibraryBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(tolvena::app::PlaylistListModel* playlists READ playlists CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  LibraryBridge(std::shared_ptr<LibraryViewModel> vm, QObject* parent);

  PlaylistListModel* playlists() { return &playlists_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  const LibraryState& state() const { return state_; }
  const std::shared_ptr<LibraryViewModel>& vm() const { return bridge_.vm(); }
  Q_INVOKABLE void refresh();

  // The title of the first playlist in the library with this key; empty when none.
  QString title_of(const PlaylistKey& key) const;

 signals:
  void loadingChanged();
  void errorChanged();
  // The playlists changed (titles may have).
  void playlistsStored();

 private:
  void store(const LibraryState& s);

  PlaylistListModel playlists_;
  LibraryState state_;
  bool loading_ = false;
  QString error_;
  Bridge<LibraryViewModel> bridge_;
};

}  // namespace tolvena::app
