// The desktop's calls leave their caller at once and follow in order on the
// platform's thread.
#include "desktop/queued_calls.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvena::platform::testing {
namespace {

using namespace std::chrono_literals;

// An inhibitor whose calls wait at a gate, as a bus that does not answer.
class GatedInhibitor final : public IdleInhibitor {
 public:
  void set_inhibited(bool inhibited) override {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
    calls_.push_back(inhibited);
    threads_.push_back(std::this_thread::get_id());
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  std::vector<bool> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::vector<bool> calls_;
  std::vector<std::thread::id> threads_;
};

TEST(QueuedCallsTest, CallsReturnAtOnceAndRunInOrderOnTheDesktopThread) {
  auto inner = std::make_shared<GatedInhibitor>();
  {
    QueuedIdleInhibitor queued(inner, desktop_calls_thread());
    auto asking = std::async(std::launch::async, [&] {
      for (bool on : {true, false, true}) queued.set_inhibited(on);
    });
    const bool returned = asking.wait_for(10s) == std::future_status::ready;
    inner->open();
    asking.get();
    ASSERT_TRUE(returned) << "a call waited for the bus";
  }  // going away waits for the calls asked for
  EXPECT_EQ(inner->calls(), (std::vector<bool>{true, false, true}));
  const auto threads = inner->threads();
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);
}

}  // namespace
}  // namespace tolvena::platform::testing
