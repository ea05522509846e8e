#pragma once
// An observer for the service benchmarks: keeps only the last state a view
// model delivered (older track lists would count in the memory figures) and
// lets the benchmark wait for the state that ends a fetch it dispatched.

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "tolvena/core/view_model.hpp"

namespace tolvena::bench {

template <class State>
class LastState : public Observer<State> {
 public:
  void on_state(const State& s) override {
    {
      std::lock_guard lock(mutex_);
      last_ = s;
      ++delivered_;
    }
    changed_.notify_all();
  }

  State last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }
  // How many states have arrived so far.
  std::size_t delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  // Waits until a fetch dispatched after `delivered()` was `before` has
  // ended: its loading state and then one that is not loading have come.
  State wait_loaded(std::size_t before) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return delivered_ > before + 1 && !last_.loading; });
    return last_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  State last_;
  std::size_t delivered_ = 0;
};

}  // namespace tolvena::bench
