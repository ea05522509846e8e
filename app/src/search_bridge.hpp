#pragma once
// The search: the query the view model holds, the kind of results shown
// (tracks, people or playlists), each kind's results as a keyed list (which
// loads the next pages as its view nears the end), and the loading and
// error state.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "bridge.hpp"
#include "keyed_list_model.hpp"
#include "paging_bridge.hpp"
#include "tolvena/core/viewmodel/search.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {

class SearchBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString query READ query NOTIFY queryChanged)
  // "tracks", "people" or "playlists".
  Q_PROPERTY(QString kind READ kind NOTIFY kindChanged)
  // The query the results were found for.
  Q_PROPERTY(QString submitted READ submitted NOTIFY submittedChanged)
  Q_PROPERTY(tolvena::app::TrackListModel* results READ results CONSTANT)
  Q_PROPERTY(tolvena::app::KeyedListModel* people READ people CONSTANT)
  Q_PROPERTY(tolvena::app::KeyedListModel* playlists READ playlists CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  SearchBridge(const TrackFlags* flags, std::shared_ptr<SearchViewModel> vm, QObject* parent);

  QString query() const { return query_; }
  QString kind() const { return kind_; }
  QString submitted() const { return submitted_; }
  TrackListModel* results() { return &results_; }
  KeyedListModel* people() { return &people_; }
  KeyedListModel* playlists() { return &playlists_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }

  Q_INVOKABLE void setQuery(const QString& text);
  Q_INVOKABLE void submit();
  Q_INVOKABLE void clear();
  // Shows another kind, searching it when it was not yet; an unknown name
  // changes nothing.
  Q_INVOKABLE void setKind(const QString& kind);
  const std::shared_ptr<SearchViewModel>& vm() const { return bridge_.vm(); }

 signals:
  void queryChanged();
  void kindChanged();
  void submittedChanged();
  void loadingChanged();
  void errorChanged();

 private:
  void store(const SearchState& s, const SharedRowKeys& keys);

  // Before the lists, which ask through them. The view model loads the
  // next page of the kind shown, which is the one whose list is on screen.
  PagingBridge more_{[this] { vm()->dispatch(search_cmd::loadMore{}); }, this};
  PagingBridge more_people_{[this] { vm()->dispatch(search_cmd::loadMore{}); }, this};
  PagingBridge more_playlists_{[this] { vm()->dispatch(search_cmd::loadMore{}); }, this};
  TrackListModel results_;
  KeyedListModel people_;
  KeyedListModel playlists_;
  UserList shown_people_;
  PlaylistList shown_playlists_;
  QString kind_ = QStringLiteral("tracks");
  QString submitted_;
  QString query_;
  bool loading_ = false;
  QString error_;
  Bridge<SearchViewModel, SharedRowKeys> bridge_;
};

}  // namespace tolvena::app
