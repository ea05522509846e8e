#pragma once
// A reader-writer lock that coroutines await, so a waiting task yields its
// worker thread. Waiters are served in arrival order: a reader that arrives
// after a waiting writer waits behind it, so writers are never starved.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tolvena {

namespace asio = boost::asio;

class AsyncRwLock {
 public:
  // Releases its hold on destruction; movable.
  class Guard {
   public:
    Guard() = default;
    Guard(AsyncRwLock* lock, bool exclusive) : lock_(lock), exclusive_(exclusive) {}
    Guard(Guard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)), exclusive_(o.exclusive_) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        lock_ = std::exchange(o.lock_, nullptr);
        exclusive_ = o.exclusive_;
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (lock_ != nullptr) std::exchange(lock_, nullptr)->unlock(exclusive_);
    }

   private:
    AsyncRwLock* lock_ = nullptr;
    bool exclusive_ = false;
  };

  AsyncRwLock() = default;
  AsyncRwLock(const AsyncRwLock&) = delete;
  AsyncRwLock& operator=(const AsyncRwLock&) = delete;

  asio::awaitable<Guard> read();
  asio::awaitable<Guard> write();

 private:
  struct Waiter {
    bool exclusive;
    asio::any_io_executor executor;
    asio::any_completion_handler<void()> handler;
  };

  asio::awaitable<Guard> acquire(bool exclusive);
  bool try_acquire(bool exclusive);  // with mutex_ held
  void unlock(bool exclusive);

  std::mutex mutex_;
  int readers_ = 0;
  bool writer_ = false;
  std::deque<Waiter> waiters_;
};

// A value behind its own reader-writer lock.
template <class T>
struct Locked {
  template <class... Args>
  explicit Locked(Args&&... args) : value(std::forward<Args>(args)...) {}

  AsyncRwLock lock;
  T value;
};

}  // namespace tolvena
