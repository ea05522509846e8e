#pragma once
// The worker runtime: one Asio io_context run by a fixed number of named
// threads. Every network task of the core is a coroutine spawned here.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvena {

namespace asio = boost::asio;

class Runtime {
 public:
  Runtime(int thread_count, const std::string& thread_name);
  // Stops the context and joins the workers. Safe to run on a worker thread
  // (the last owner may be a finishing task): that worker is detached and
  // finishes its handler on the still-alive context.
  ~Runtime();
  // The destructor's two halves, for an owner of several runtimes whose
  // tasks hand work to each other: stop them all, then join them all, so
  // that no worker of one posts to a context already destroyed.
  void stop();
  void join();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() const { return context_->get_executor(); }
  // Starts a detached task; an escaping exception is logged, never rethrown.
  void spawn(asio::awaitable<void> task) const;

 private:
  std::shared_ptr<asio::io_context> context_;
  std::vector<std::thread> threads_;
};

}  // namespace tolvena
