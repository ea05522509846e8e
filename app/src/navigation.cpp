#include "navigation.hpp"

#include <optional>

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

bool Navigation::drop(const std::function<bool(const Screen&)>& gone, const Screen& fallback) {
  const Screen was = current();
  std::vector<Screen> kept;
  std::optional<std::size_t> at;  // the last kept at or before the current one
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    if (gone(screens_[i])) continue;
    // Two neighbours left the same by the drop are one step.
    if (kept.empty() || kept.back() != screens_[i]) kept.push_back(screens_[i]);
    if (i <= at_) at = kept.size() - 1;
  }
  if (!at) {
    if (kept.empty() || kept.front() != fallback) kept.insert(kept.begin(), fallback);
    at = 0;
  }
  screens_ = std::move(kept);
  at_ = *at;
  return current() != was;
}

}  // namespace tolvena::app
