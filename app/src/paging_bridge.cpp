#include "paging_bridge.hpp"

namespace tolvena::app {

PagingBridge::PagingBridge(std::function<void()> load_more, QObject* parent)
    : QObject(parent), load_more_(std::move(load_more)) {}

void PagingBridge::store(const MorePages& more, bool list_loading) {
  const bool answered = !(more == more_) || list_loading != list_loading_;
  if (answered) {
    asked_ = false;
    // A failure waits for the person, wherever the view is by then.
    if (more.error) wanted_ = false;
  }
  const bool shown_changed = more.next.has_value() != more_.next.has_value() ||
                             more.loading != more_.loading || more.error != more_.error;
  more_ = more;
  list_loading_ = list_loading;
  error_ = more_.error ? QString::fromStdString(*more_.error) : QString();
  if (shown_changed) Q_EMIT changed();
  ask_if_wanted();
}

void PagingBridge::end_shown() {
  if (end_shown_) return;
  end_shown_ = true;
  Q_EMIT endShown();
}

bool PagingBridge::can_fetch() const {
  return end_shown_ && more_.next && !more_.loading && !more_.error && !asked_;
}

void PagingBridge::fetch_more() {
  if (!can_fetch()) return;
  wanted_ = true;
  ask_if_wanted();
}

void PagingBridge::retry() {
  if (!more_.next || more_.loading || asked_) return;
  wanted_ = true;
  asked_ = true;
  load_more_();
}

void PagingBridge::ask_if_wanted() {
  // While the list itself loads, the view model would drop the command: it
  // goes once the list is in.
  if (!wanted_ || list_loading_ || !can_fetch()) return;
  asked_ = true;
  load_more_();
}

}  // namespace tolvena::app
