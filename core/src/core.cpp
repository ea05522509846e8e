#include "tolvena/core/core.hpp"

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/viewmodel/queue.hpp"
#include "tolvena/log.hpp"

namespace tolvena {

namespace {
constexpr int kWorkerThreads = 2;
constexpr const char* kWorkerName = "tolvena-core";

const auto& logger() {
  static const auto log = log::get("tolvena_core::viewmodel::core");
  return log;
}
}  // namespace

// Logging is installed before the runtime starts, so workers log with the
// final levels from their first line.
Core::Core()
    : runtime_((log::install(), kWorkerThreads), kWorkerName),
      engine_(std::make_shared<trackwire::http::Engine>()),
      hosts_(trackwire::Hosts::from_env()) {}

Core::~Core() {
  // Transfers still in flight are abandoned before the runtime they would
  // resume on goes away.
  engine_->shutdown();
}

std::shared_ptr<Core> Core::create() {
  return std::shared_ptr<Core>(new Core());
}

asio::awaitable<Result<std::shared_ptr<SoundCloud>>> Core::api() {
  auto guard = co_await api_mutex_.lock();
  if (api_) co_return api_;
  auth::clear_if_expired();
  auto token = auth::load_token();
  if (!token) co_return nullptr;
  auto cookies = auth::load_cookies();
  // The lock is held across the build, so concurrent callers share one client.
  auto built = co_await SoundCloud::create(engine_, hosts_, std::move(*token), std::move(cookies));
  if (!built) {
    // Building includes network discovery: offline, report it and let the
    // next call try again rather than ending the process.
    logger()->error("core: failed to build SoundCloud client: {}", built.error().chain());
    co_return std::unexpected(built.error());
  }
  api_ = std::move(*built);
  co_return api_;
}

void Core::reload_credentials() {
  spawn(reload_task(shared_from_this()));
}

asio::awaitable<void> Core::reload_task(std::shared_ptr<Core> self) {
  auto token = auth::load_token();
  auto cookies = auth::load_cookies();
  auto guard = co_await self->api_mutex_.lock();
  if (!token) {
    self->api_.reset();
    logger()->info("core: credentials cleared, client dropped");
    co_return;
  }
  if (!self->api_) {
    logger()->debug("core: reload_credentials (pre-login, no live api)");
    co_return;
  }
  co_await self->api_->set_oauth_token(std::move(*token));
  co_await self->api_->set_cookies(std::move(cookies));
  logger()->info("core: credentials reloaded on live client");
}

std::shared_ptr<QueueViewModel> Core::queue_view_model() {
  return std::make_shared<QueueViewModel>(shared_from_this());
}

}  // namespace tolvena
