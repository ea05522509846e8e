#pragma once
// The search: the query the view model holds, its results as a keyed list
// (which loads the next pages as its view nears the end), and the loading
// and error state.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "bridge.hpp"
#include "paging_bridge.hpp"
#include "tolvena/core/viewmodel/search.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {

class SearchBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString query READ query NOTIFY queryChanged)
  Q_PROPERTY(tolvena::app::TrackListModel* results READ results CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  SearchBridge(const TrackFlags* flags, std::shared_ptr<SearchViewModel> vm, QObject* parent);

  QString query() const { return query_; }
  TrackListModel* results() { return &results_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }

  Q_INVOKABLE void setQuery(const QString& text);
  Q_INVOKABLE void submit();
  Q_INVOKABLE void clear();
  const std::shared_ptr<SearchViewModel>& vm() const { return bridge_.vm(); }

 signals:
  void queryChanged();
  void loadingChanged();
  void errorChanged();

 private:
  void store(const SearchState& s, const SharedRowKeys& keys);

  // Before the results, which ask through it.
  PagingBridge more_{[this] { vm()->dispatch(search_cmd::loadMore{}); }, this};
  TrackListModel results_;
  QString query_;
  bool loading_ = false;
  QString error_;
  Bridge<SearchViewModel, SharedRowKeys> bridge_;
};

}  // namespace tolvena::app
