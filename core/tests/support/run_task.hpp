#pragma once
// Runs a coroutine on a Core's runtime from a test and waits for its result.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <future>
#include <type_traits>

#include "tolvena/core/core.hpp"

namespace tolvena::testing {

namespace detail {
template <class T>
asio::awaitable<void> deliver(asio::awaitable<T> task, std::shared_ptr<std::promise<T>> result) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      result->set_value();
    } else {
      result->set_value(co_await std::move(task));
    }
  } catch (...) {
    result->set_exception(std::current_exception());
  }
}
}  // namespace detail

// Starts `task` on the core's workers; the future's result need not be default-constructible.
template <class T>
std::future<T> start(const Core& core, asio::awaitable<T> task) {
  auto result = std::make_shared<std::promise<T>>();
  auto future = result->get_future();
  asio::co_spawn(core.runtime().executor(), detail::deliver(std::move(task), result),
                 asio::detached);
  return future;
}

template <class T>
T run(const Core& core, asio::awaitable<T> task) {
  return start(core, std::move(task)).get();
}

}  // namespace tolvena::testing
