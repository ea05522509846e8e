#include "tolvena/core/async_mutex.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tolvena {

bool AsyncMutex::try_lock() {
  std::lock_guard lock(mutex_);
  if (locked_) return false;
  locked_ = true;
  return true;
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  if (try_lock()) co_return Guard(this);
  auto executor = co_await asio::this_coro::executor;
  // Captures only references: GCC 12 may destroy temporaries of a co_await
  // expression twice.
  auto initiate = [this, &executor](asio::any_completion_handler<void()> handler) {
    std::unique_lock lock(mutex_);
    if (!locked_) {
      // Released between the fast path and here.
      locked_ = true;
      lock.unlock();
      asio::post(executor, std::move(handler));
      return;
    }
    waiters_.push_back({executor, std::move(handler)});
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(initiate,
                                                                       asio::use_awaitable);
  co_return Guard(this);
}

void AsyncMutex::unlock() {
  std::unique_lock lock(mutex_);
  if (waiters_.empty()) {
    locked_ = false;
    return;
  }
  // Hand the lock straight to the next waiter; it stays locked in between.
  auto next = std::move(waiters_.front());
  waiters_.pop_front();
  lock.unlock();
  asio::post(next.executor, std::move(next.handler));
}

}  // namespace tolvena
