#include "history_bridge.hpp"

namespace tolvena::app {

HistoryBridge::HistoryBridge(const TrackFlags* flags, std::shared_ptr<HistoryViewModel> vm,
                             QObject* parent)
    : ListBridge(flags, parent),
      bridge_(
          this,
          [this](const HistoryState& s, const SharedRowKeys& keys) {
            store_list(s.tracks, keys, !s.loaded, std::nullopt);
          },
          [cache = std::make_shared<RowKeysCache>()](const HistoryState& s) {
            return (*cache)(s.tracks);
          }) {
  bridge_.attach(std::move(vm));
}

void HistoryBridge::clear() {
  bridge_.with_vm([](HistoryViewModel& model) { model.dispatch(history_cmd::clear{}); });
}

}  // namespace tolvena::app
