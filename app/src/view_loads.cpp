#include "view_loads.hpp"

#include "app_model.hpp"

namespace tolvena::app {
namespace {

class AppTargets final : public LoadTargets {
 public:
  explicit AppTargets(AppModel& app) : app_(app) {}
  bool authed() const override { return app_.auth()->authed(); }
  bool streamIdleAndEmpty() const override { return idle_and_empty(*app_.stream()); }
  bool likesIdleAndEmpty() const override { return idle_and_empty(*app_.likes()); }
  bool followingIdleAndEmpty() const override {
    return app_.following()->users()->count() == 0 && !app_.following()->loading();
  }
  void refreshLibrary() override { app_.library()->refresh(); }
  void refreshStream() override { app_.stream()->refresh(); }
  void refreshLikes() override { app_.likes()->refresh(); }
  void refreshReposts() override { app_.reposts()->refresh(); }
  void refreshMe() override { app_.auth()->refreshMe(); }
  void refreshFollowing() override { app_.following()->refresh(); }

 private:
  static bool idle_and_empty(ListBridge& list) {
    return list.tracks()->count() == 0 && !list.loading();
  }
  AppModel& app_;
};

}  // namespace

std::unique_ptr<LoadTargets> app_load_targets(AppModel& app) {
  return std::make_unique<AppTargets>(app);
}

ViewLoads::ViewLoads(std::unique_ptr<LoadTargets> targets, QObject* parent)
    : QObject(parent), targets_(std::move(targets)) {}

ViewLoads::~ViewLoads() = default;

void ViewLoads::sidebarShown() {
  if (!targets_->authed()) return;
  targets_->refreshLibrary();
  targets_->refreshLikes();
  targets_->refreshReposts();
  targets_->refreshMe();
  targets_->refreshFollowing();
}

void ViewLoads::authChanged(bool authed) {
  if (!authed) return;
  targets_->refreshLibrary();
  targets_->refreshStream();
  targets_->refreshLikes();
  targets_->refreshReposts();
  targets_->refreshMe();
  targets_->refreshFollowing();
}

void ViewLoads::streamShown() {
  if (targets_->authed() && targets_->streamIdleAndEmpty()) targets_->refreshStream();
}

void ViewLoads::likesShown() {
  if (targets_->likesIdleAndEmpty()) targets_->refreshLikes();
}

void ViewLoads::followingShown() {
  if (targets_->authed() && targets_->followingIdleAndEmpty()) targets_->refreshFollowing();
}

}  // namespace tolvena::app
