#pragma once
// A weak reference to a main-thread object that platform and core threads may
// post to: posting after `clear` does nothing. The owner clears it first thing
// in its destructor, so no post can race the object's end.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace tolvena::app {

class WeakMain {
 public:
  explicit WeakMain(QObject* target) : target_(target) {}

  void clear() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
  }

  // Queues `fn` on the target's thread while the target lives; any thread.
  void post(std::function<void()> fn);

 private:
  std::mutex mutex_;
  QObject* target_;
};

}  // namespace tolvena::app
