/*
 * Owns an asio `io_context` and a fixed set of named worker threads that run it, and starts
 * coroutines on it with any exception logged. The destructor stops the context and then joins the
 * workers, detaching one when it runs on that very worker.
 */
#include "tolvena/core/runtime.hpp"

#include <pthread.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <exception>

#include "tolvena/log.hpp"

namespace tolvena {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::runtime");
  return log;
}

}  // namespace

Runtime::Runtime(int thread_count, const std::string& thread_name)
    : context_(std::make_shared<asio::io_context>(thread_count)) {
  threads_.reserve(static_cast<std::size_t>(thread_count));
  for (int i = 0; i < thread_count; ++i) {
    // Each worker owns a reference to the context so that a worker detached
    // in the destructor still runs on a live context until it returns.
    threads_.emplace_back([context = context_] {
      // The work guard keeps `run()` from returning when the queue is momentarily empty, so only
      // `stop()` ends a worker.
      auto guard = asio::make_work_guard(*context);
      context->run();
    });
    // On Linux this fails for names longer than 15 characters, and the result is not checked.
    pthread_setname_np(threads_.back().native_handle(), thread_name.c_str());
  }
}

Runtime::~Runtime() {
  stop();
  join();
}

void Runtime::stop() {
  context_->stop();
}

void Runtime::join() {
  for (auto& t : threads_) {
    // A thread cannot join itself (`std::thread::join` throws), which is the case when the last
    // owner is released on a worker.
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
  threads_.clear();
}

void Runtime::spawn(asio::awaitable<void> task) const {
  // Exceptions are caught in the completion handler and logged, so a failing task does not escape
  // from `run()`.
  asio::co_spawn(*context_, std::move(task), [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      logger()->error("task ended with an exception: {}", ex.what());
    } catch (...) {
      logger()->error("task ended with an unknown exception");
    }
  });
}

}  // namespace tolvena
