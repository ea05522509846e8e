#include "tolvena/core/viewmodel/update.hpp"

#include "tolvena/core/core.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::viewmodel::update");
  return log;
}

}  // namespace

UpdateViewModel::UpdateViewModel(std::shared_ptr<Core> core) : ViewModelBase(std::move(core)) {}

void UpdateViewModel::dispatch(UpdateCmd cmd) {
  switch (cmd) {
    case UpdateCmd::check:
      core()->spawn(check_task(shared_from_this()));
      return;
    case UpdateCmd::dismiss:
      dismiss();
      return;
  }
}

boost::asio::awaitable<void> UpdateViewModel::check_task(std::shared_ptr<UpdateViewModel> self) {
  auto dismissed = self->read([&](const UpdateState&) { return self->dismissed_; });
  const auto& core = *self->core();
  auto offer = co_await ::tolvena::update::check(core.engine(), core.update_url(),
                                                 core.config_files(), std::move(dismissed));
  if (!offer) co_return;
  const bool offered = self->update([&](UpdateState& s) {
    if (self->dismissed_ == offer->version) return false;
    s.available = std::move(*offer);
    return true;
  });
  if (!offered) {
    // Dismissed while this check was running.
    logger()->debug("update: {} already dismissed", offer->version);
    co_return;
  }
  self->publish();
}

void UpdateViewModel::dismiss() {
  auto offer = update([&](UpdateState& s) {
    auto taken = std::exchange(s.available, std::nullopt);
    if (taken) dismissed_ = taken->version;
    return taken;
  });
  if (!offer) return;
  publish();
  core()->write_files([files = core()->config_files(), version = offer->version] {
    files.update_settings(
        [&](persistence::Settings& settings) { settings.dismissed_update_version = version; });
  });
}

}  // namespace tolvena
