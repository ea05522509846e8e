#include "tolvena/core/async_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>

#include "tolvena/core/runtime.hpp"

namespace tolvena {
namespace {

asio::awaitable<void> sleep_for(std::chrono::milliseconds d) {
  asio::steady_timer t(co_await asio::this_coro::executor, d);
  co_await t.async_wait(asio::use_awaitable);
}

struct Counters {
  int inside = 0;      // guarded by the mutex under test
  int max_inside = 0;  // guarded by the mutex under test
  int total = 0;       // guarded by the mutex under test
  std::atomic<int> finished{0};
  std::promise<void> all_done;
};

asio::awaitable<void> critical_section(AsyncMutex& mutex, Counters& c, int tasks) {
  {
    auto guard = co_await mutex.lock();
    c.max_inside = std::max(c.max_inside, ++c.inside);
    co_await sleep_for(std::chrono::milliseconds(0));  // suspends while holding the lock
    ++c.total;
    --c.inside;
  }
  if (++c.finished == tasks) c.all_done.set_value();
}

TEST(AsyncMutexTest, ExcludesAcrossBothWorkers) {
  Runtime runtime(2, "test-worker");
  AsyncMutex mutex;
  Counters counters;
  constexpr int kTasks = 200;
  for (int i = 0; i < kTasks; ++i) runtime.spawn(critical_section(mutex, counters, kTasks));
  ASSERT_EQ(counters.all_done.get_future().wait_for(std::chrono::seconds(30)),
            std::future_status::ready);
  EXPECT_EQ(counters.max_inside, 1);
  EXPECT_EQ(counters.total, kTasks);
}

struct Waiting {
  std::promise<void> holder_has_lock;
  std::atomic<bool> other_work_ran{false};
  std::mutex order_mutex;
  std::vector<int> order;
  std::promise<std::vector<int>> order_done;
};

// Keeps the lock until other work has run.
asio::awaitable<void> holder(AsyncMutex& mutex, Waiting& w) {
  auto guard = co_await mutex.lock();
  w.holder_has_lock.set_value();
  while (!w.other_work_ran) co_await sleep_for(std::chrono::milliseconds(1));
}

asio::awaitable<void> waiter(AsyncMutex& mutex, Waiting& w, int i, int count) {
  auto guard = co_await mutex.lock();
  std::lock_guard l(w.order_mutex);
  w.order.push_back(i);
  if (static_cast<int>(w.order.size()) == count) w.order_done.set_value(w.order);
}

asio::awaitable<void> other_work(Waiting& w) {
  w.other_work_ran = true;
  co_return;
}

// A task waiting for the lock yields its thread: the holder keeps the lock until
// other work has run, which can only happen if the waiters block no worker.
TEST(AsyncMutexTest, WaitingDoesNotBlockWorkerThreadsAndServesInArrivalOrder) {
  Runtime runtime(2, "test-worker");
  AsyncMutex mutex;
  Waiting w;
  runtime.spawn(holder(mutex, w));
  w.holder_has_lock.get_future().wait();
  constexpr int kWaiters = 4;  // more waiters than workers
  for (int i = 0; i < kWaiters; ++i) {
    runtime.spawn(waiter(mutex, w, i, kWaiters));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // fixes the arrival order
  }
  runtime.spawn(other_work(w));
  auto f = w.order_done.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(f.get(), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace tolvena
