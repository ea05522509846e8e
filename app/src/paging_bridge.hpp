#pragma once
// Where a list that grows as it is scrolled stands with its next page: QML
// reads whether there is one, whether it is on its way and why the last one
// failed, and asks for it with `loadMore`.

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
  // `load_more` sends the view model its command; empty for a list that
  // never grows.
  PagingBridge(std::function<void()> load_more, QObject* parent);

  bool hasMore() const { return has_more_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }

  Q_INVOKABLE void loadMore();
  void store(const MorePages& more);

 signals:
  void changed();

 private:
  std::function<void()> load_more_;
  bool has_more_ = false;
  bool loading_ = false;
  QString error_;
};

}  // namespace tolvena::app
