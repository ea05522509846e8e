#pragma once
// An observer that keeps every delivered state, with the delivering thread, and
// lets a test wait for a number of deliveries.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tolvena/core/view_model.hpp"

namespace tolvena::testing {

template <class State>
class RecordingObserver : public Observer<State> {
 public:
  void on_state(const State& state) override {
    {
      std::lock_guard lock(mutex_);
      states_.push_back(state);
      threads_.push_back(std::this_thread::get_id());
    }
    changed_.notify_all();
  }

  std::vector<State> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return states_.size();
  }
  State last() const {
    std::lock_guard lock(mutex_);
    return states_.back();
  }
  // True once at least `n` states arrived; false after the timeout.
  bool wait_for(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return states_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<State> states_;
  std::vector<std::thread::id> threads_;
};

}  // namespace tolvena::testing
