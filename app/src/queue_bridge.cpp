/*
 * Passes QueueViewModel states to QML. bridge_ computes row keys and calls store, which copies the
 * state and refills tracks_. Signals fire only when the current index or the navigation flags
 * change.
 */
#include "queue_bridge.hpp"

namespace tolvena::app {

QueueBridge::QueueBridge(const TrackFlags* flags, std::shared_ptr<QueueViewModel> vm,
                         QObject* parent)
    : QObject(parent),
      tracks_(flags, this),
      bridge_(
          this, [this](const QueueState& s, const SharedRowKeys& keys) { store(s, keys); },
          [cache = std::make_shared<RowKeysCache>()](const QueueState& s) {
            return (*cache)(s.tracks);
          }) {
  bridge_.attach(std::move(vm));
}

void QueueBridge::clear() {
  vm()->dispatch(queue_cmd::clear{});
}

void QueueBridge::store(const QueueState& s, const SharedRowKeys& keys) {
  // Read before state_ is overwritten, since currentIndex() reads state_.
  const int before = currentIndex();
  state_ = s;
  tracks_.set_tracks(s.tracks, keys);
  if (currentIndex() != before) Q_EMIT currentIndexChanged();
  // Asked of the view model itself, as the transport buttons are.
  const bool next = vm()->next_playable_index().has_value();
  const bool previous = vm()->prev_playable_index().has_value();
  // One signal covers both flags and fires only when either changes.
  if (next != has_next_ || previous != has_previous_) {
    has_next_ = next;
    has_previous_ = previous;
    Q_EMIT navigationChanged();
  }
}

}  // namespace tolvena::app
