#include "desktop/queued_calls.hpp"

#include <mutex>

namespace tolvena::platform {

std::shared_ptr<glib::LoopThread> desktop_calls_thread() {
  static std::mutex mutex;
  static std::weak_ptr<glib::LoopThread> current;
  std::lock_guard lock(mutex);
  auto thread = current.lock();
  if (!thread) {
    thread = std::make_shared<glib::LoopThread>("tolvena-desktop");
    current = thread;
  }
  return thread;
}

}  // namespace tolvena::platform
