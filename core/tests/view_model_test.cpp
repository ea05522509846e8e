/*
 * These tests cover the observer contract of a view model on a counter state. subscribe hands over
 * the current state on the calling thread, and a second subscribe replaces the first observer.
 * They also check what unsubscribe stops, that a scheduled task keeps its view model alive until
 * it publishes, and how a state set during a delivery, or a snapshot taken in one, behaves.
 */
#include <gtest/gtest.h>

#include <thread>

#include "counter_view_model.hpp"
#include "recording_observer.hpp"

namespace tolvena::testing {
namespace {

using Recorder = RecordingObserver<CounterState>;

// Each test gets a fresh core and counter, which starts at 0.
class ViewModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<Core> core = Core::create({});
  std::shared_ptr<CounterViewModel> vm = std::make_shared<CounterViewModel>(core);
};

TEST_F(ViewModelTest, SubscribeDeliversCurrentStateBeforeReturningOnCallingThread) {
  vm->set(4);  // no observer: discarded
  auto observer = std::make_shared<Recorder>();
  vm->subscribe(observer);
  ASSERT_EQ(observer->count(), 1u);
  EXPECT_EQ(observer->last().value, 4);
  // The initial delivery happens inside subscribe, on the thread that called it.
  EXPECT_EQ(observer->threads()[0], std::this_thread::get_id());
}

TEST_F(ViewModelTest, SecondSubscribeReplacesTheFirstObserver) {
  auto first = std::make_shared<Recorder>();
  auto second = std::make_shared<Recorder>();
  vm->subscribe(first);
  vm->set(1);
  vm->subscribe(second);
  vm->set(2);
  // The second observer starts from the current 1 and gets 2; the first receives nothing after
  // being replaced.
  EXPECT_EQ(first->states(), (std::vector<CounterState>{{0}, {1}}));
  EXPECT_EQ(second->states(), (std::vector<CounterState>{{1}, {2}}));
}

TEST_F(ViewModelTest, AfterUnsubscribeTaskPublishesToNobodyButSnapshotShowsResult) {
  auto observer = std::make_shared<Recorder>();
  vm->subscribe(observer);
  // The task lands about 20 ms later, after the observer is gone and the test's own pointer is
  // dropped, so only the kept copy can show its result.
  vm->set_later(9, std::chrono::milliseconds(20));
  vm->unsubscribe();
  vm->unsubscribe();  // twice is harmless
  std::weak_ptr<CounterViewModel> weak = vm;
  auto kept = vm;
  vm.reset();
  // Polls for up to 2.5 s, in 500 steps of 5 ms.
  for (int i = 0; i < 500 && kept->snapshot().value != 9; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(kept->snapshot().value, 9);
  EXPECT_EQ(observer->count(), 1u);  // only the initial delivery
}

// The pending task holds the view model alive right after the reset, then lets it go once it has
// run.
TEST_F(ViewModelTest, TaskKeepsViewModelAliveUntilItPublished) {
  vm->set_later(3, std::chrono::milliseconds(20));
  std::weak_ptr<CounterViewModel> weak = vm;
  vm.reset();  // the shell drops its reference; the task still holds one
  EXPECT_FALSE(weak.expired());
  for (int i = 0; i < 500 && !weak.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(weak.expired());
}

// A publication that lands while the initial delivery runs must still reach
// the new observer, or it would show a stale state until the next change.
TEST_F(ViewModelTest, PublicationDuringInitialDeliveryReachesNewObserver) {
  // On its first delivery this observer sets 7 from another thread and joins it. set must
  // therefore return while a delivery is still running, and the expected {0, 7} shows the state is
  // delivered once that delivery ends.
  class Racing : public Recorder {
   public:
    explicit Racing(CounterViewModel* vm) : vm_(vm) {}
    void on_state(const CounterState& s) override {
      Recorder::on_state(s);
      if (!raced_) {
        raced_ = true;
        std::thread([vm = vm_] { vm->set(7); }).join();
      }
    }

   private:
    CounterViewModel* vm_;
    bool raced_ = false;
  };
  auto observer = std::make_shared<Racing>(vm.get());
  vm->subscribe(observer);
  EXPECT_EQ(observer->states(), (std::vector<CounterState>{{0}, {7}}));
}

// Calling snapshot from inside on_state must not block, and it must equal the state being
// delivered, for both the initial delivery and set(5).
TEST_F(ViewModelTest, SnapshotInsideOnStateIsSafe) {
  class Snapshotting : public Observer<CounterState> {
   public:
    explicit Snapshotting(CounterViewModel* vm) : vm_(vm) {}
    void on_state(const CounterState& s) override {
      seen.push_back(vm_->snapshot().value == s.value);
    }
    std::vector<bool> seen;

   private:
    CounterViewModel* vm_;
  };
  auto observer = std::make_shared<Snapshotting>(vm.get());
  vm->subscribe(observer);
  vm->set(5);
  EXPECT_EQ(observer->seen, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace tolvena::testing
