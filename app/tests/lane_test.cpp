// The background lanes: work runs in order off the calling thread; a lane
// without an exit limit finishes everything queued before it goes (the
// final save), and one with a limit does not hold up quitting for work that
// waits on a person (a keyring's unlock prompt).

#include "lane.hpp"

#include <QTest>
#include <atomic>
#include <future>
#include <thread>

using namespace tolvena::app;
using namespace std::chrono_literals;

class LaneTest : public QObject {
  Q_OBJECT

 private slots:
  void work_runs_in_order_off_the_calling_thread() {
    std::vector<int> order;
    std::thread::id ran_on;
    {
      Lane lane("test-lane");
      for (int i = 0; i < 100; ++i) lane.run([&order, i] { order.push_back(i); });
      lane.run([&] { ran_on = std::this_thread::get_id(); });
      lane.drain();
      QCOMPARE(order.size(), std::size_t{100});
    }
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    QVERIFY(ran_on != std::this_thread::get_id());
  }

  void a_lane_finishes_what_was_queued_before_it_goes() {
    std::atomic<int> done{0};
    {
      Lane lane("test-lane");
      lane.run([&] {
        std::this_thread::sleep_for(50ms);  // a slow disk
        ++done;
      });
      lane.run([&] { ++done; });
    }
    QCOMPARE(done.load(), 2);
  }

  void a_lane_with_an_exit_limit_leaves_stuck_work_behind() {
    std::promise<void> answer;  // the person who never answers the prompt
    auto answered = answer.get_future().share();
    std::atomic<bool> after_ran{false};
    const auto start = std::chrono::steady_clock::now();
    {
      Lane lane("test-lane", 100ms);
      lane.run([answered] { answered.wait(); });
      lane.run([&after_ran] { after_ran = true; });
    }
    QVERIFY(std::chrono::steady_clock::now() - start < 5s);
    QVERIFY(!after_ran);
    answer.set_value();  // the thread left behind ends cleanly
    QTRY_VERIFY(after_ran);
  }
};

QTEST_GUILESS_MAIN(LaneTest)
#include "lane_test.moc"
