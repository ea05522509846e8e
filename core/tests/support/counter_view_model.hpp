#pragma once
// The smallest view model on the shared base, for testing its delivery rules.

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <memory>

#include "tolvena/core/core.hpp"
#include "tolvena/core/view_model.hpp"

namespace tolvena::testing {

struct CounterState {
  int value = 0;
  friend bool operator==(const CounterState&, const CounterState&) = default;
};

class CounterViewModel : public ViewModelBase<CounterState>,
                         public std::enable_shared_from_this<CounterViewModel> {
 public:
  using ViewModelBase::ViewModelBase;

  void set(int value) {
    update([&](CounterState& s) { s.value = value; });
    publish();
  }

  // Sets the value from a runtime task after a delay; the task keeps the view
  // model alive until it has published.
  void set_later(int value, std::chrono::milliseconds delay) {
    core()->spawn(set_task(shared_from_this(), value, delay));
  }

 private:
  // Coroutine arguments live in the frame; lambda captures would not.
  static asio::awaitable<void> set_task(std::shared_ptr<CounterViewModel> self, int value,
                                        std::chrono::milliseconds delay) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
    self->set(value);
  }
};

}  // namespace tolvena::testing
