#pragma once
// A mutex that coroutines await: a waiting task yields its worker thread
// instead of blocking it. Waiters are served in arrival order.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <deque>
#include <mutex>

namespace tolvena {

namespace asio = boost::asio;

class AsyncMutex {
 public:
  // Unlocks on destruction; movable.
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        mutex_ = std::exchange(other.mutex_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (mutex_ != nullptr) std::exchange(mutex_, nullptr)->unlock();
    }

   private:
    AsyncMutex* mutex_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  asio::awaitable<Guard> lock();
  // Takes the lock only if it is free at once.
  bool try_lock();

 private:
  void unlock();

  std::mutex mutex_;
  bool locked_ = false;
  struct Waiter {
    asio::any_io_executor executor;  // where the waiting coroutine resumes
    asio::any_completion_handler<void()> handler;
  };
  std::deque<Waiter> waiters_;
};

}  // namespace tolvena
