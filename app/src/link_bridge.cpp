#include "link_bridge.hpp"

namespace tolvena::app {

LinkBridge::LinkBridge(std::shared_ptr<LinkViewModel> vm, Open open, Fail fail, QObject* parent)
    : QObject(parent),
      open_(std::move(open)),
      fail_(std::move(fail)),
      bridge_(this, [this](const LinkState& s) { store(s); }) {
  bridge_.attach(std::move(vm));
}

void LinkBridge::open(const QString& text) {
  bridge_.vm()->dispatch(link_cmd::open{text.toStdString()});
}

void LinkBridge::store(const LinkState& s) {
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (s.seq <= seen_) return;  // told already
  seen_ = s.seq;
  if (s.opened) {
    open_(*s.opened);
  } else {
    fail_(QString::fromStdString(s.error.value_or("This link could not be opened.")));
  }
}

}  // namespace tolvena::app
