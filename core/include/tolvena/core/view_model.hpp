#pragma once
// The mechanics every view model shares: one state record behind a state lock,
// one observer slot behind an observer lock, and the rules of delivery.
//
// Deliveries follow state order: a publication copies the state while holding
// the observer lock, so an observer never receives an older copy after a newer
// one. The state lock is only ever taken inside the observer lock, never the
// other way round.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace tolvena {

namespace asio = boost::asio;

class Core;

// Receives every state a view model publishes. Must not fail, and must not call
// `subscribe`, `unsubscribe` or a publishing `dispatch` of the same view model
// from inside `on_state`; `snapshot` is safe.
template <class State>
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void on_state(const State& state) = 0;
};

template <class State>
class ViewModelBase {
 public:
  using StateType = State;
  using ObserverType = Observer<State>;

  explicit ViewModelBase(std::shared_ptr<Core> core, State initial = {})
      : core_(std::move(core)), state_(std::move(initial)) {}
  virtual ~ViewModelBase() = default;
  ViewModelBase(const ViewModelBase&) = delete;
  ViewModelBase& operator=(const ViewModelBase&) = delete;

  // Delivers the current state on the calling thread before returning, then
  // installs the observer in place of any earlier one.
  void subscribe(std::shared_ptr<ObserverType> observer) {
    auto [copy, version] = copy_state();
    observer->on_state(copy);  // outside the observer lock
    std::lock_guard lock(observer_mutex_);
    observer_ = std::move(observer);
    // A publication that ran during the initial delivery went to the old
    // observer; catch the new one up so it never keeps a stale state.
    auto [latest, latest_version] = copy_state();
    if (latest_version != version) observer_->on_state(latest);
  }

  void unsubscribe() {
    std::shared_ptr<ObserverType> old;
    std::lock_guard lock(observer_mutex_);
    old = std::move(observer_);
  }

  State snapshot() const { return copy_state().first; }

 protected:
  const std::shared_ptr<Core>& core() const { return core_; }

  // Runs `fn` on the state under the state lock and returns its result.
  template <class Fn>
  decltype(auto) update(Fn&& fn) {
    std::lock_guard lock(state_mutex_);
    ++version_;
    return std::forward<Fn>(fn)(state_);
  }

  // Runs `fn` on a const state under the state lock.
  template <class Fn>
  decltype(auto) read(Fn&& fn) const {
    std::lock_guard lock(state_mutex_);
    return std::forward<Fn>(fn)(std::as_const(state_));
  }

  // Delivers a copy of the current state to the observer, if any.
  void publish() {
    std::lock_guard lock(observer_mutex_);
    if (!observer_) return;
    auto copy = copy_state().first;
    observer_->on_state(copy);
  }

 private:
  std::pair<State, std::uint64_t> copy_state() const {
    std::lock_guard lock(state_mutex_);
    return {state_, version_};
  }

  const std::shared_ptr<Core> core_;
  mutable std::mutex state_mutex_;
  State state_;
  std::uint64_t version_ = 0;
  std::mutex observer_mutex_;
  std::shared_ptr<ObserverType> observer_;
};

}  // namespace tolvena
