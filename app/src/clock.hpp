#pragma once
// Time as the shell uses it: the current instant and timers that fire on the
// main thread. Production uses the steady clock and QTimer; tests drive a
// manual clock, so the debounce, the error banner's life and the periodic save
// are tested without sleeping.

#include <chrono>
#include <functional>
#include <memory>

namespace tolvena::app {

// Destroying a timer cancels it.
class Timer {
 public:
  virtual ~Timer() = default;
};

class Clock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  // Runs `fn` on the main thread after `delay` (and every `delay` when
  // `repeat`), until the returned timer is destroyed.
  virtual std::unique_ptr<Timer> start(std::chrono::milliseconds delay, bool repeat,
                                       std::function<void()> fn) = 0;
};

// The steady clock and QTimer; one instance serves the whole process.
Clock& system_clock();

}  // namespace tolvena::app
