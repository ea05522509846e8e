#pragma once
// A clock that moves only when the test says so; due timers fire, in order of
// their due time, inside `advance`.

#include <algorithm>
#include <map>
#include <memory>

#include "clock.hpp"

namespace tolvena::shelltest {

class ManualClock final : public app::Clock {
 public:
  Instant now() const override { return now_; }

  std::unique_ptr<app::Timer> start(std::chrono::milliseconds delay, bool repeat,
                                    std::function<void()> fn) override {
    auto state = std::make_shared<Pending>(Pending{now_ + delay, delay, repeat, std::move(fn)});
    timers_.push_back(state);
    return std::make_unique<Handle>(state);
  }

  void advance(std::chrono::milliseconds by) {
    const Instant until = now_ + by;
    for (;;) {
      std::erase_if(timers_, [](const auto& t) { return t.expired(); });
      std::shared_ptr<Pending> next;
      for (const auto& weak : timers_) {
        auto t = weak.lock();
        if (t && t->due <= until && (!next || t->due < next->due)) next = t;
      }
      if (!next) break;
      now_ = next->due;
      if (next->repeat) {
        next->due += next->every;
      } else {
        next->due = Instant::max();
      }
      auto fn = next->fn;  // the callback may destroy its own timer
      fn();
    }
    now_ = until;
  }

 private:
  struct Pending {
    Instant due;
    std::chrono::milliseconds every;
    bool repeat;
    std::function<void()> fn;
  };
  class Handle final : public app::Timer {
   public:
    explicit Handle(std::shared_ptr<Pending> p) : pending_(std::move(p)) {}

   private:
    std::shared_ptr<Pending> pending_;
  };

  Instant now_{};
  std::vector<std::weak_ptr<Pending>> timers_;
};

}  // namespace tolvena::shelltest
