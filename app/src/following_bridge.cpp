#include "following_bridge.hpp"

#include "refusals.hpp"
#include "value_rows.hpp"

namespace tolvena::app {

FollowingBridge::FollowingBridge(std::shared_ptr<FollowingViewModel> vm, QObject* parent)
    : QObject(parent),
      users_(user_role_names(), this, &more_),
      bridge_(this, [this](const FollowingState& s) { store(s); }) {
  bridge_.attach(std::move(vm));
}

void FollowingBridge::refresh() {
  vm()->dispatch(following_cmd::refresh{});
}

void FollowingBridge::follow(const UserInfo& user, bool desired) {
  vm()->dispatch(following_cmd::follow{.user = user, .desired = desired});
}

void FollowingBridge::store(const FollowingState& s) {
  if (!s.users.same(shown_)) {
    shown_ = s.users;
    users_.set_rows(user_rows(s.users));
  }
  if (!s.followedIds.same(followed_ids_)) {
    followed_ids_ = s.followedIds;
    std::unordered_set<std::uint64_t> ids(s.followedIds.begin(), s.followedIds.end());
    if (ids != followed_) {
      followed_ = std::move(ids);
      Q_EMIT followedChanged();
    }
  }
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
  // After the rows, so that rows new at the end are known before the next
  // page is asked for.
  more_.store(s.more, s.loading);
  if (newly_refused(refusals_seen_, s.refusal)) {
    Q_EMIT refused(QString::fromStdString(s.refusal.message));
  }
}

}  // namespace tolvena::app
