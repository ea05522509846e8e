#pragma once
// The play queue: its tracks as a keyed list, the current index, and whether
// there is a playable track before and after it (the transport buttons'
// enabled state).

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "bridge.hpp"
#include "tolvena/core/viewmodel/queue.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {

class QueueBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(tolvena::app::TrackListModel* tracks READ tracks CONSTANT)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
  Q_PROPERTY(bool hasNext READ hasNext NOTIFY navigationChanged)
  Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY navigationChanged)

 public:
  QueueBridge(const TrackFlags* flags, std::shared_ptr<QueueViewModel> vm, QObject* parent);

  TrackListModel* tracks() { return &tracks_; }
  // -1 when there is no current entry.
  int currentIndex() const {
    return state_.currentIndex ? static_cast<int>(*state_.currentIndex) : -1;
  }
  bool hasNext() const { return has_next_; }
  bool hasPrevious() const { return has_previous_; }

  Q_INVOKABLE void clear();

  const QueueState& state() const { return state_; }
  const std::shared_ptr<QueueViewModel>& vm() const { return bridge_.vm(); }

 signals:
  void currentIndexChanged();
  void navigationChanged();

 private:
  void store(const QueueState& s, const SharedRowKeys& keys);

  TrackListModel tracks_;
  QueueState state_;
  bool has_next_ = false;
  bool has_previous_ = false;
  Bridge<QueueViewModel, SharedRowKeys> bridge_;
};

}  // namespace tolvena::app
