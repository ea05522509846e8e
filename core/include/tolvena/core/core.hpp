#pragma once
// The root object of the core library: it owns the worker runtime and the HTTP
// engine, installs logging, holds the slot for the one shared service client,
// and hands out the view models. The shell constructs exactly one and holds it
// by shared pointer.

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "tolvena/core/async_mutex.hpp"
#include "tolvena/core/runtime.hpp"
#include "tolvena/error.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/engine.hpp"

namespace tolvena {

class SoundCloud;
class QueueViewModel;

class Core : public std::enable_shared_from_this<Core> {
 public:
  // Installs logging (once per process) and starts two worker threads named
  // "tolvena-core". Reads no credential and makes no request. The service's
  // origins are read from the environment here.
  static std::shared_ptr<Core> create();
  ~Core();

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const Runtime& runtime() const { return runtime_; }
  void spawn(asio::awaitable<void> task) const { runtime_.spawn(std::move(task)); }
  const std::shared_ptr<trackwire::http::Engine>& engine() const { return engine_; }
  const trackwire::Hosts& hosts() const { return hosts_; }

  // The shared service client, built on first need from the stored
  // credentials. A null pointer means "no stored token". An error means the
  // client could not be built (it is logged; the slot stays empty, so the
  // next call tries again).
  asio::awaitable<Result<std::shared_ptr<SoundCloud>>> api();

  // Makes the client follow the stored credentials: drops it when the token
  // is gone, updates it in place otherwise. Returns at once.
  void reload_credentials();

  std::shared_ptr<QueueViewModel> queue_view_model();

 private:
  Core();
  static asio::awaitable<void> reload_task(std::shared_ptr<Core> self);

  Runtime runtime_;
  std::shared_ptr<trackwire::http::Engine> engine_;
  trackwire::Hosts hosts_;
  AsyncMutex api_mutex_;
  std::shared_ptr<SoundCloud> api_;  // guarded by api_mutex_
};

}  // namespace tolvena
