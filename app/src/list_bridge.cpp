#include "list_bridge.hpp"

#include "refusals.hpp"

namespace tolvena::app {

ListBridge::ListBridge(const TrackFlags* flags, QObject* parent, bool grows)
    : QObject(parent), tracks_(flags, this, grows ? &more_ : nullptr) {}

void ListBridge::refresh() {
  if (refresh_) refresh_();
}

void ListBridge::store_list(const TrackList& tracks, const SharedRowKeys& keys, bool loading,
                            const std::optional<std::string>& error) {
  tracks_.set_tracks(tracks, keys);
  if (assign(loading_, loading)) Q_EMIT loadingChanged();
  if (assign(error_, error ? QString::fromStdString(*error) : QString())) Q_EMIT errorChanged();
}

void ListBridge::store_refusal(const Notice& refusal) {
  if (!newly_refused(refusals_seen_, refusal)) return;
  Q_EMIT refused(QString::fromStdString(refusal.message));
}

LikesBridge::LikesBridge(TrackFlags* flags, std::shared_ptr<LikesViewModel> vm, QObject* parent)
    : ViewModelListBridge(flags, std::move(vm), parent,
                          [flags](const LikesState& s) { flags->set_liked(s.likedIds); }) {}

void LikesBridge::toggle(std::uint64_t track_id, bool desired, const QString& title) {
  vm()->dispatch(
      relation_cmd::toggle{.trackId = track_id, .desired = desired, .title = title.toStdString()});
}

}  // namespace tolvena::app
