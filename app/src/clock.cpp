/*
 * Supplies the process's one real Clock. `now()` reads the steady clock. `start()` wraps a QTimer
 * owned by the returned Timer, so destroying that Timer stops the callbacks.
 */
#include "clock.hpp"

#include <QTimer>

namespace tolvena::app {
namespace {

class QtTimer final : public Timer {
 public:
  QtTimer(std::chrono::milliseconds delay, bool repeat, std::function<void()> fn) {
    timer_.setSingleShot(!repeat);
    // PreciseTimer asks for millisecond accuracy instead of letting Qt coalesce the timer.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(fn));
    timer_.start(delay);
  }

 private:
  QTimer timer_;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::unique_ptr<Timer> start(std::chrono::milliseconds delay, bool repeat,
                               std::function<void()> fn) override {
    return std::make_unique<QtTimer>(delay, repeat, std::move(fn));
  }
};

}  // namespace

Clock& system_clock() {
  // A function-local static is built on its first call, and C++ makes that first build
  // thread-safe.
  static SystemClock clock;
  return clock;
}

}  // namespace tolvena::app
