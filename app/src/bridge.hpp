#pragma once
// The generic half of every bridge: it owns one core view model and mirrors
// each state the view model publishes onto the main thread, in delivery
// order. `on_state` only posts the record and returns, whatever thread it is
// called on, and never calls back into the view model.
//
// A view model whose construction blocks (it reads the credential store or
// starts the audio system) is made off the main thread and attached later;
// commands sent before then wait in order and run when it arrives.

#include <QObject>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "main_thread.hpp"
#include "tolvena/core/view_model.hpp"

namespace tolvena::app {

// `Prepared` is what the publishing thread derives from each state before
// the hand-off (the list bridges' row keys), so the main thread need not.
template <class VM, class Prepared = std::monostate>
class Bridge {
 public:
  using State = typename VM::StateType;
  using Store = std::function<void(const State&, const Prepared&)>;
  using Prepare = std::function<Prepared(const State&)>;

  // `context` is the QObject whose thread stores states; `store` runs there.
  Bridge(QObject* context, Store store, Prepare prepare)
      : relay_(std::make_shared<Relay>(context, std::move(store), std::move(prepare))) {}
  Bridge(QObject* context,
         std::function<void(const State&)> store) requires std::is_same_v<Prepared, std::monostate>
      : Bridge(
            context, [store = std::move(store)](const State& s, const Prepared&) { store(s); },
            [](const State&) { return Prepared{}; }) {}

  // No delivery runs after this: `unsubscribe` waits for one in progress.
  ~Bridge() {
    if (vm_) vm_->unsubscribe();
  }
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Stores the view model's snapshot, subscribes, then runs the commands
  // that waited for it. Main thread only.
  void attach(std::shared_ptr<VM> vm) {
    vm_ = std::move(vm);
    relay_->store(vm_->snapshot());
    vm_->subscribe(relay_);
    auto waiting = std::exchange(waiting_, {});
    for (auto& fn : waiting) fn(*vm_);
  }

  // Null until attached.
  const std::shared_ptr<VM>& vm() const { return vm_; }

  // Runs `fn` with the view model now, or once it is attached. Main thread only.
  void with_vm(std::function<void(VM&)> fn) {
    if (vm_) {
      fn(*vm_);
    } else {
      waiting_.push_back(std::move(fn));
    }
  }

 private:
  class Relay final : public Observer<State> {
   public:
    Relay(QObject* context, Store store, Prepare prepare)
        : context_(context), store_(std::move(store)), prepare_(std::move(prepare)) {}
    void on_state(const State& state) override {
      post(context_,
           [store = store_, state, prepared = prepare_(state)] { store(state, prepared); });
    }
    void store(const State& state) const { store_(state, prepare_(state)); }

   private:
    QObject* const context_;
    const Store store_;
    const Prepare prepare_;
  };

  std::shared_ptr<Relay> relay_;
  std::shared_ptr<VM> vm_;
  std::vector<std::function<void(VM&)>> waiting_;
};

// Assigns `value` to `field`; true when it changed, so the caller emits the
// field's own change signal.
template <class T>
bool assign(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace tolvena::app
