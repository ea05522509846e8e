#include "tolvena/core/core.hpp"

#include "tolvena/core/viewmodel/queue.hpp"
#include "tolvena/log.hpp"

namespace tolvena {

namespace {
constexpr int kWorkerThreads = 2;
constexpr const char* kWorkerName = "tolvena-core";
}  // namespace

// Logging is installed before the runtime starts, so workers log with the
// final levels from their first line.
Core::Core() : runtime_((log::install(), kWorkerThreads), kWorkerName) {}

std::shared_ptr<Core> Core::create() {
  return std::shared_ptr<Core>(new Core());
}

asio::awaitable<Result<std::shared_ptr<SoundCloud>>> Core::api() {
  auto guard = co_await api_mutex_.lock();
  // The service client arrives with the credential store; until then there is
  // never a token, so there is never a client.
  co_return api_;
}

std::shared_ptr<QueueViewModel> Core::queue_view_model() {
  return std::make_shared<QueueViewModel>(shared_from_this());
}

}  // namespace tolvena
