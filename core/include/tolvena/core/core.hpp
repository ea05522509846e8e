#pragma once
// The root object of the core library: it owns the worker runtime, installs
// logging, holds the slot for the one shared service client, and hands out the
// view models. The shell constructs exactly one and holds it by shared pointer.

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "tolvena/core/async_mutex.hpp"
#include "tolvena/core/runtime.hpp"
#include "tolvena/error.hpp"

namespace tolvena {

class SoundCloud;
class QueueViewModel;

class Core : public std::enable_shared_from_this<Core> {
 public:
  // Installs logging (once per process) and starts two worker threads named
  // "tolvena-core". Reads no credential and makes no request.
  static std::shared_ptr<Core> create();

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const Runtime& runtime() const { return runtime_; }
  void spawn(asio::awaitable<void> task) const { runtime_.spawn(std::move(task)); }

  // The shared service client. A null pointer means "no stored token"; an
  // error means the client could not be built (the slot stays empty and the
  // next call tries again).
  asio::awaitable<Result<std::shared_ptr<SoundCloud>>> api();

  std::shared_ptr<QueueViewModel> queue_view_model();

 private:
  Core();

  Runtime runtime_;
  AsyncMutex api_mutex_;
  std::shared_ptr<SoundCloud> api_;  // guarded by api_mutex_
};

}  // namespace tolvena
