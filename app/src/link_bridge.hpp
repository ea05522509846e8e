#pragma once
// Opening a link of the service, however it came (the command line, a
// paste, a drop, "Open Link…"): whether one is being resolved, and each
// outcome handed on once, what it names to `open` or why not to `fail`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <functional>

#include "bridge.hpp"
#include "tolvena/core/viewmodel/link.hpp"

namespace tolvena::app {

class LinkBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

 public:
  using Open = std::function<void(const LinkTarget&)>;
  using Fail = std::function<void(const QString&)>;

  LinkBridge(std::shared_ptr<LinkViewModel> vm, Open open, Fail fail, QObject* parent);

  bool loading() const { return loading_; }
  void open(const QString& text);
  // Each state the view model published, in order (main thread).
  void store(const LinkState& s);

 signals:
  void loadingChanged();

 private:
  Open open_;
  Fail fail_;
  bool loading_ = false;
  std::uint64_t seen_ = 0;
  Bridge<LinkViewModel> bridge_;
};

}  // namespace tolvena::app
