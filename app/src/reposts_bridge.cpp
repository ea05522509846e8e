#include "reposts_bridge.hpp"

#include "refusals.hpp"

namespace tolvena::app {

RepostsBridge::RepostsBridge(TrackFlags* flags, std::shared_ptr<RepostsViewModel> vm,
                             QObject* parent)
    : QObject(parent), flags_(flags), bridge_(this, [this](const RepostsState& s) { store(s); }) {
  bridge_.attach(std::move(vm));
}

void RepostsBridge::refresh() {
  vm()->dispatch(relation_cmd::refresh{});
}

void RepostsBridge::toggle(std::uint64_t track_id, bool desired, const QString& title) {
  vm()->dispatch(
      relation_cmd::toggle{.trackId = track_id, .desired = desired, .title = title.toStdString()});
}

void RepostsBridge::store(const RepostsState& s) {
  flags_->set_reposted(s.ids);
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
  if (newly_refused(refusals_seen_, s.refusal)) {
    Q_EMIT refused(QString::fromStdString(s.refusal.message));
  }
}

}  // namespace tolvena::app
