#pragma once
// Sinks that record what the platform delivers, with waits for the tests, and
// the log capture under the name these tests use.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tolvena/log.hpp"
#include "tolvena/pal/sinks.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::platform::testing {

using namespace std::chrono_literals;

// Records values of type T delivered on any thread.
template <class T>
class Recorder {
 public:
  void add(T value) {
    {
      std::lock_guard lock(mutex_);
      values_.push_back(std::move(value));
    }
    changed_.notify_all();
  }
  std::vector<T> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  // Waits until `done(values)` holds; false on timeout.
  bool wait_for(const std::function<bool(const std::vector<T>&)>& done,
                std::chrono::milliseconds timeout = 10s) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(values_); });
  }
  // Waits until a value matches `pred`.
  bool wait_for_any(const std::function<bool(const T&)>& pred,
                    std::chrono::milliseconds timeout = 10s) const {
    return wait_for(
        [&](const std::vector<T>& vs) {
          for (const auto& v : vs) {
            if (pred(v)) return true;
          }
          return false;
        },
        timeout);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<T> values_;
};

class EventRecorder : public PlayerEventSink, public Recorder<PlayerEvent> {
 public:
  void on_event(PlayerEvent event) override { add(std::move(event)); }
};

class CommandRecorder : public MediaCommandSink, public Recorder<MediaCommand> {
 public:
  void on_command(MediaCommand cmd) override { add(std::move(cmd)); }
};

using LogCapture = tolvena::testing::LogCapture;
using LogRecord = LogCapture::Record;

}  // namespace tolvena::platform::testing
