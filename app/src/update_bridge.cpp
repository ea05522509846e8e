#include "update_bridge.hpp"

namespace tolvena::app {

UpdateBridge::UpdateBridge(Lane& lane, std::shared_ptr<UpdateViewModel> vm, QObject* parent)
    : QObject(parent), lane_(lane), bridge_(this, [this](const UpdateState& s) { store(s); }) {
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
  lane_.run([vm = bridge_.vm()] { vm->dispatch(UpdateCmd::dismiss); });
}

void UpdateBridge::store(const UpdateState& s) {
  if (assign(state_, s)) Q_EMIT offerChanged();
}

}  // namespace tolvena::app
