#pragma once
// Recently played: the tracks heard lately, newest first, as a track list
// like the others ("loading" until the kept file has been read), and
// clearing it.

#include <QtQml/qqmlregistration.h>

#include "bridge.hpp"
#include "list_bridge.hpp"
#include "tolvena/core/viewmodel/history.hpp"

namespace tolvena::app {

class HistoryBridge : public ListBridge {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")

 public:
  HistoryBridge(const TrackFlags* flags, std::shared_ptr<HistoryViewModel> vm, QObject* parent);

  Q_INVOKABLE void clear();
  const std::shared_ptr<HistoryViewModel>& vm() const { return bridge_.vm(); }

 private:
  Bridge<HistoryViewModel, SharedRowKeys> bridge_;
};

}  // namespace tolvena::app
