// Bridges: deliveries from any thread are stored on the main thread in
// delivery order, and the playback bridge's seek debounce and drag hold work to
// the millisecond on a manual clock.

#include "bridge.hpp"

#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "counter_view_model.hpp"
#include "manual_clock.hpp"
#include "playback_bridge.hpp"
#include "shell_env.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/pal/factories.hpp"

using namespace tolvena;
using namespace tolvena::app;
using namespace std::chrono_literals;
using tolvena::testing::CounterViewModel;

namespace {

// Each publication carries the next number, taken under the state lock.
struct SeqState {
  int seq = 0;
  friend bool operator==(const SeqState&, const SeqState&) = default;
};
class SeqViewModel : public ViewModelBase<SeqState> {
 public:
  using ViewModelBase::ViewModelBase;
  void bump() {
    update([](SeqState& s) { ++s.seq; });
    publish();
  }
};

// A playback bridge on the in-memory backend, with the calls the backend saw.
struct PlayerFixture {
  PlayerFixture() : core(Core::create({})), bridge(clock, &flags, nullptr) {
    backend =
        std::static_pointer_cast<tolvena::testing::RecordingPlayerBackend>(make_player_backend({}));
    bridge.attach(core->playback_session(backend), backend);
    QCoreApplication::processEvents();
  }
  std::size_t seeks() const {
    std::size_t n = 0;
    for (const auto& c : backend->calls()) n += c.op == "seek_ms";
    return n;
  }
  std::uint64_t last_seek() const {
    std::uint64_t ms = 0;
    for (const auto& c : backend->calls()) {
      if (c.op == "seek_ms") ms = c.ms;
    }
    return ms;
  }
  // A position report from the audio backend, stored on the main thread.
  void report(std::uint64_t ms) {
    backend->report(player_event::position{ms});
    QCoreApplication::processEvents();
  }

  shelltest::ShellEnv env;
  shelltest::ManualClock clock;
  TrackFlags flags;
  std::shared_ptr<Core> core;
  std::shared_ptr<tolvena::testing::RecordingPlayerBackend> backend;
  PlaybackBridge bridge;
};

}  // namespace

class BridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void deliveries_from_many_threads_arrive_in_order() {
    shelltest::ShellEnv env;
    QObject context;
    std::vector<int> stored;
    bool on_main = true;
    Bridge<SeqViewModel> bridge(&context, [&](const SeqState& s) {
      on_main = on_main && QThread::currentThread() == context.thread();
      stored.push_back(s.seq);
    });
    auto vm = std::make_shared<SeqViewModel>(Core::create({}));
    bridge.attach(vm);
    // Four threads publish at once. The view model delivers in state order,
    // so the bridge must store numbers that never go back, ending at the last.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 250; ++i) vm->bump();
      });
    }
    for (auto& t : threads) t.join();
    // The snapshot, the delivery inside subscribe, then one per publication.
    QTRY_COMPARE(stored.size(), std::size_t{2 + 1000});
    QVERIFY(on_main);
    for (std::size_t i = 1; i < stored.size(); ++i) QVERIFY(stored[i] >= stored[i - 1]);
    QCOMPARE(stored.back(), 1000);
  }

  void commands_sent_before_the_view_model_arrive_wait_for_it() {
    shelltest::ShellEnv env;
    QObject context;
    Bridge<CounterViewModel> bridge(&context, [](const tolvena::testing::CounterState&) {});
    std::vector<int> seen;
    bridge.with_vm([&](CounterViewModel& vm) { vm.set(5); });
    bridge.with_vm([&](CounterViewModel& vm) { seen.push_back(vm.snapshot().value); });
    QVERIFY(seen.empty());
    bridge.attach(std::make_shared<CounterViewModel>(Core::create({})));
    QCOMPARE(seen, std::vector<int>{5});
  }

  void two_seeks_50_ms_apart_send_the_second_80_ms_later() {
    PlayerFixture f;
    QSignalSpy pos(&f.bridge, &PlaybackBridge::posMsChanged);
    f.bridge.seek(10'000);
    QCOMPARE(f.bridge.posMs(), 10'000.0);  // shown at once
    f.clock.advance(50ms);
    f.bridge.seek(20'000);
    QCOMPARE(f.bridge.posMs(), 20'000.0);
    f.clock.advance(79ms);
    QCOMPARE(f.seeks(), std::size_t{0});
    f.clock.advance(1ms);
    QCOMPARE(f.seeks(), std::size_t{1});
    QCOMPARE(f.last_seek(), std::uint64_t{20'000});
    f.clock.advance(1s);
    QCOMPARE(f.seeks(), std::size_t{1});
    QCOMPARE(pos.count(), 2);
  }

  void the_dragged_position_holds_for_0_6_s_after_the_drag() {
    PlayerFixture f;
    f.bridge.scrubStarted();
    f.bridge.seek(30'000);
    f.report(1'000);  // an old position during the drag
    QCOMPARE(f.bridge.posMs(), 30'000.0);
    f.bridge.scrubEnded();
    f.clock.advance(300ms);
    f.report(1'250);
    QCOMPARE(f.bridge.posMs(), 30'000.0);
    f.clock.advance(400ms);  // 0.7 s after the drag ended
    f.report(30'100);
    QCOMPARE(f.bridge.posMs(), 30'100.0);
  }

  void a_drag_without_any_seek_shows_reported_positions() {
    PlayerFixture f;
    f.bridge.scrubStarted();
    f.report(4'000);
    QCOMPARE(f.bridge.posMs(), 4'000.0);
  }

  void a_drag_still_lets_the_other_fields_through() {
    PlayerFixture f;
    f.bridge.scrubStarted();
    f.bridge.seek(9'000);
    QSignalSpy playing(&f.bridge, &PlaybackBridge::playingChanged);
    f.backend->report(player_event::stateChanged{true});
    QCoreApplication::processEvents();
    QCOMPARE(playing.count(), 1);
    QVERIFY(f.bridge.playing());
    QCOMPARE(f.bridge.posMs(), 9'000.0);
  }

  void a_position_tick_signals_only_the_position() {
    PlayerFixture f;
    QSignalSpy pos(&f.bridge, &PlaybackBridge::posMsChanged);
    QSignalSpy current(&f.bridge, &PlaybackBridge::currentChanged);
    QSignalSpy playing(&f.bridge, &PlaybackBridge::playingChanged);
    QSignalSpy dur(&f.bridge, &PlaybackBridge::durMsChanged);
    QSignalSpy volume(&f.bridge, &PlaybackBridge::volumeChanged);
    f.report(250);
    f.report(500);
    QCOMPARE(pos.count(), 2);
    QCOMPARE(current.count() + playing.count() + dur.count() + volume.count(), 0);
  }

  void a_hidden_window_gets_no_ticks_and_the_latest_position_when_shown() {
    PlayerFixture f;
    QWindow window;
    f.bridge.follow_window(&window);  // not shown yet
    QSignalSpy pos(&f.bridge, &PlaybackBridge::posMsChanged);
    f.report(250);
    f.report(500);
    QCOMPARE(pos.count(), 0);
    QCOMPARE(f.bridge.posMs(), 500.0);  // a read still gets the latest
    window.show();
    QTRY_COMPARE(pos.count(), 1);
    f.report(750);
    QCOMPARE(pos.count(), 2);
    window.hide();
    QTRY_VERIFY(!window.isVisible());
    f.report(1'000);
    QCOMPARE(pos.count(), 2);
    f.bridge.set_position_shown(true);
    f.bridge.set_position_shown(true);  // nothing new the second time
    QCOMPARE(pos.count(), 3);
    QCOMPARE(f.bridge.posMs(), 1'000.0);
  }

  void show_comments_round_trips_through_the_session_and_ticks_tell_no_moments() {
    PlayerFixture f;
    QVERIFY(f.bridge.showComments());
    QSignalSpy shown(&f.bridge, &PlaybackBridge::showCommentsChanged);
    QSignalSpy waveform(f.bridge.moments(), &CurrentMoments::waveformChanged);
    QSignalSpy comments(f.bridge.moments(), &CurrentMoments::commentsChanged);
    f.bridge.setShowComments(false);
    QTRY_COMPARE(shown.count(), 1);
    QVERIFY(!f.bridge.showComments());
    QVERIFY(!f.bridge.state().showComments);  // what observers of the bridge get
    f.report(250);
    f.report(500);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(waveform.count() + comments.count(), 0);
    f.bridge.setShowComments(true);
    QTRY_COMPARE(shown.count(), 2);
    QVERIFY(f.bridge.showComments());
  }
};

QTEST_MAIN(BridgeTest)
#include "bridge_test.moc"
