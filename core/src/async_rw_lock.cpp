/*
 * A reader-writer lock for coroutines: many readers or one writer may hold it. A caller that
 * cannot enter at once is queued with its executor and completion handler, and an unlock resumes
 * it by a post. Waiters are admitted strictly in arrival order, so a queued writer holds back any
 * reader that comes after it.
 */
#include "tolvena/core/async_rw_lock.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tolvena {

asio::awaitable<AsyncRwLock::Guard> AsyncRwLock::read() {
  return acquire(false);
}
asio::awaitable<AsyncRwLock::Guard> AsyncRwLock::write() {
  return acquire(true);
}

bool AsyncRwLock::try_acquire(bool exclusive) {
  // While anyone is waiting, newcomers queue even when they could enter. This keeps a steady run
  // of readers from starving a waiting writer.
  if (!waiters_.empty() || writer_) return false;  // arrival order
  if (exclusive) {
    if (readers_ > 0) return false;
    writer_ = true;
  } else {
    ++readers_;
  }
  return true;
}

asio::awaitable<AsyncRwLock::Guard> AsyncRwLock::acquire(bool exclusive) {
  {
    std::lock_guard lock(mutex_);
    if (try_acquire(exclusive)) co_return Guard(this, exclusive);
  }
  auto executor = co_await asio::this_coro::executor;
  // Captures only references: GCC 12 may destroy temporaries of a co_await
  // expression twice.
  auto initiate = [this, exclusive, &executor](asio::any_completion_handler<void()> handler) {
    std::unique_lock lock(mutex_);
    // Tried again under the mutex, because the holders may have left between the fast path and
    // here.
    if (try_acquire(exclusive)) {
      lock.unlock();
      asio::post(executor, std::move(handler));
      return;
    }
    waiters_.push_back({exclusive, executor, std::move(handler)});
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(initiate,
                                                                       asio::use_awaitable);
  co_return Guard(this, exclusive);
}

void AsyncRwLock::unlock(bool exclusive) {
  std::vector<Waiter> ready;
  {
    std::lock_guard lock(mutex_);
    if (exclusive) {
      writer_ = false;
    } else {
      --readers_;
    }
    // Admit waiters from the front: one writer once everyone is out, or every
    // reader up to the next writer.
    while (!waiters_.empty()) {
      Waiter& next = waiters_.front();
      if (next.exclusive) {
        if (writer_ || readers_ > 0) break;
        writer_ = true;
      } else {
        if (writer_) break;
        ++readers_;
      }
      ready.push_back(std::move(next));
      waiters_.pop_front();
      // Once a writer is admitted, no one else can be. Readers are admitted until the next writer:
      // a queue of R, R, W, R admits both readers and stops at W.
      if (writer_) break;
    }
  }
  // Handlers are posted after the mutex is released, each on its waiter's own executor.
  for (auto& w : ready) asio::post(w.executor, std::move(w.handler));
}

}  // namespace tolvena
