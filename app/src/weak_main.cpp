#include "weak_main.hpp"

#include "main_thread.hpp"

namespace tolvena::app {

void WeakMain::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (target_) app::post(target_, std::move(fn));
}

}  // namespace tolvena::app
