/*
 * Two tests drive one view model from several threads at once. The first checks that every
 * publication reaches the observer in state order with the final count last. The second checks
 * that deliveries to one observer never run at the same time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "counter_view_model.hpp"
#include "recording_observer.hpp"

namespace tolvena::testing {
namespace {

// Many threads change the state and publish at once; the observer must see
// states in the order they were made, and the last delivery must be the last state.
TEST(ViewModelConcurrencyTest, DeliveriesFollowStateOrderUnderConcurrentPublication) {
  auto core = Core::create({});

  // update and publish are separate calls, so another thread can change the state between them.
  // Deliveries must still never go backwards.
  class Incrementing : public CounterViewModel {
   public:
    using CounterViewModel::CounterViewModel;
    void increment() {
      update([](CounterState& s) { ++s.value; });
      publish();
    }
  };
  auto vm = std::make_shared<Incrementing>(core);
  auto observer = std::make_shared<RecordingObserver<CounterState>>();
  vm->subscribe(observer);

  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  // The threads spin until go is set, so all four start incrementing together.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) vm->increment();
    });
  }
  go = true;
  for (auto& t : threads) t.join();

  const auto states = observer->states();
  // One initial delivery plus one for each of the 2,000 publications: none may be merged or
  // dropped.
  ASSERT_EQ(states.size(), 1u + kThreads * kPerThread);
  for (std::size_t i = 1; i < states.size(); ++i) {
    // Non-decreasing rather than strictly increasing, since two publications after two updates may
    // both carry the newer value.
    ASSERT_LE(states[i - 1].value, states[i].value) << "delivery " << i << " went back in time";
  }
  EXPECT_EQ(states.back().value, kThreads * kPerThread);
}

// Deliveries to one observer never overlap, even when publications race.
TEST(ViewModelConcurrencyTest, DeliveriesNeverOverlap) {
  auto core = Core::create({});
  auto vm = std::make_shared<CounterViewModel>(core);

  // exchange returns true only if another call is already inside, and the yield widens that
  // window.
  class Overlap : public Observer<CounterState> {
   public:
    void on_state(const CounterState&) override {
      if (inside_.exchange(true)) overlapped = true;
      std::this_thread::yield();
      inside_ = false;
    }
    std::atomic<bool> overlapped{false};

   private:
    std::atomic<bool> inside_{false};
  };
  auto observer = std::make_shared<Overlap>();
  vm->subscribe(observer);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread sets values in its own range of a thousand.
      for (int i = 0; i < 300; ++i) vm->set(t * 1000 + i);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(observer->overlapped);
}

}  // namespace
}  // namespace tolvena::testing
