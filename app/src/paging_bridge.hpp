#pragma once
// Where a list that grows as it is scrolled stands with its next page, and
// when to ask for it. The list's model asks on its view's behalf (Qt's
// `fetchMore`) once a view has shown the last row, one page at a time: never
// while a page is on its way or the list itself loads, and not after a
// failure, which waits for the person's `retry`. QML reads whether there is
// a next page, whether it is on its way and why the last one failed.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <functional>

#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena::app {

class PagingBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  // `load_more` sends the view model its next-page command.
  PagingBridge(std::function<void()> load_more, QObject* parent);

  bool hasMore() const { return more_.next.has_value(); }
  bool loading() const { return more_.loading; }
  QString error() const { return error_; }

  // A state the view model published: its next page, and whether the list
  // itself is loading (a new first page, which drops the pages after it).
  void store(const MorePages& more, bool list_loading);

  // A view showed the list's last row. The first time since the end moved,
  // `endShown` follows.
  void end_shown();
  // Whether a view's `fetch_more` would ask now: a view showed the last row,
  // there is a next page, none is on its way, and the last one did not fail.
  bool can_fetch() const;
  // A view reached the list's end: asks for the next page now, or as soon as
  // the list has stopped loading. A page that adds no rows leaves the view at
  // the end, so the one after it is asked for at once.
  void fetch_more();
  // Rows arrived after the last one, or a new list replaced the rows: a view
  // asks again when it reaches the new end.
  void end_moved() {
    wanted_ = false;
    end_shown_ = false;
  }

  // The person's "Try again" after a failed page.
  Q_INVOKABLE void retry();

 signals:
  void changed();
  // See `end_shown`; for the model, which connects it queued: views read a
  // row while they build it.
  void endShown();

 private:
  void ask_if_wanted();

  std::function<void()> load_more_;
  MorePages more_;
  QString error_;  // `more_.error` for QML
  bool list_loading_ = false;
  // A command sent that no state has answered yet: the view model's own
  // checks ran on a newer state than this one, so it is not sent again.
  bool asked_ = false;
  // A view waits at the list's end for more rows.
  bool wanted_ = false;
  // The row now last has been shown.
  bool end_shown_ = false;
};

}  // namespace tolvena::app
