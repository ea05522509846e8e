#include "paging_bridge.hpp"

namespace tolvena::app {

PagingBridge::PagingBridge(std::function<void()> load_more, QObject* parent)
    : QObject(parent), load_more_(std::move(load_more)) {}

void PagingBridge::loadMore() {
  if (load_more_) load_more_();
}

void PagingBridge::store(const MorePages& more) {
  const bool has_more = more.next.has_value();
  const QString error = more.error ? QString::fromStdString(*more.error) : QString();
  if (has_more == has_more_ && more.loading == loading_ && error == error_) return;
  has_more_ = has_more;
  loading_ = more.loading;
  error_ = error;
  Q_EMIT changed();
}

}  // namespace tolvena::app
