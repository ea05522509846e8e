#pragma once
// Runs coroutines for the request-layer tests: an Asio context on a worker
// thread and one HTTP engine, trusting the extra authority given (a test
// server's CA) besides the system's.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "trackwire/http/engine.hpp"
#include "trackwire/testing/https_test_server.hpp"

namespace trackwire::testing {

class AsyncHarness {
 public:
  explicit AsyncHarness(std::optional<std::string> extra_authorities = std::nullopt)
      : engine(std::make_shared<http::Engine>(std::move(extra_authorities))),
        work_(boost::asio::make_work_guard(io_)),
        thread_([this] { io_.run(); }) {}
  ~AsyncHarness() {
    engine->shutdown();
    work_.reset();
    io_.stop();
    thread_.join();
  }

  // Runs an awaitable to completion on the worker thread and returns its result.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    std::promise<T> result;
    boost::asio::co_spawn(io_, deliver(std::move(task), result), boost::asio::detached);
    return result.get_future().get();
  }

  boost::asio::io_context& io() { return io_; }
  std::shared_ptr<http::Engine> engine;

 private:
  // Results need not be default-constructible this way, unlike with use_future.
  template <class T>
  static boost::asio::awaitable<void> deliver(boost::asio::awaitable<T> task,
                                              std::promise<T>& result) {
    try {
      result.set_value(co_await std::move(task));
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace trackwire::testing
