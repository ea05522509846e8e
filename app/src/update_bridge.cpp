#include "update_bridge.hpp"

namespace tolvena::app {

UpdateBridge::UpdateBridge(std::shared_ptr<UpdateViewModel> vm, QObject* parent)
    : QObject(parent), bridge_(this, [this](const UpdateState& s) { store(s); }) {
  bridge_.attach(std::move(vm));
  bridge_.vm()->dispatch(UpdateCmd::check);
}

QString UpdateBridge::version() const {
  return state_.available ? QString::fromStdString(state_.available->version) : QString();
}

QString UpdateBridge::downloadUrl() const {
  return state_.available ? QString::fromStdString(state_.available->downloadUrl) : QString();
}

void UpdateBridge::dismiss() {
  bridge_.vm()->dispatch(UpdateCmd::dismiss);
}

void UpdateBridge::store(const UpdateState& s) {
  if (assign(state_, s)) Q_EMIT offerChanged();
}

}  // namespace tolvena::app
