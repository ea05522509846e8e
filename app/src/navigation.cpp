#include "navigation.hpp"

namespace tolvena::app {

bool Navigation::open(Screen screen) {
  if (screen == current()) return false;
  screens_.resize(at_ + 1);
  screens_.push_back(std::move(screen));
  if (screens_.size() > kMaxScreens) screens_.erase(screens_.begin());
  at_ = screens_.size() - 1;
  return true;
}

bool Navigation::back() {
  if (!can_go_back()) return false;
  --at_;
  return true;
}

bool Navigation::forward() {
  if (!can_go_forward()) return false;
  ++at_;
  return true;
}

}  // namespace tolvena::app
