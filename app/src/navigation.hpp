#pragma once
// The screens the person went through, as a browser keeps pages: a new
// screen drops those ahead of the current one, Back and Forward move
// through the rest. Opening the screen already shown changes nothing.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tolvena::app {

// One screen: a section, and for a playlist its key id, for a person their id.
struct Screen {
  int section = 0;
  QString key_id;
  std::uint64_t person_id = 0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

class Navigation {
 public:
  // The oldest screens go first past this many.
  static constexpr std::size_t kMaxScreens = 100;

  explicit Navigation(Screen first) : screens_{std::move(first)} {}

  const Screen& current() const { return screens_[at_]; }
  bool can_go_back() const { return at_ > 0; }
  bool can_go_forward() const { return at_ + 1 < screens_.size(); }

  // True when `screen` is new here (it was not the current one).
  bool open(Screen screen);
  // True when there was somewhere to go.
  bool back();
  bool forward();
  // Forgets every screen `gone` names (a deleted playlist): the current one
  // becomes the last kept before it, or `fallback` when none was. True when
  // the current screen changed.
  bool drop(const std::function<bool(const Screen&)>& gone, const Screen& fallback);

 private:
  std::vector<Screen> screens_;
  std::size_t at_ = 0;
};

}  // namespace tolvena::app
