// AppModel on the in-memory platform: restoring the previous queue, moving on
// after an end or a failure, the media controls, the transient error's life,
// and the three moments the playback state is saved.
//
// A token is stored and the service's origins point at a closed port, so any
// attempt to load a track fails fast and names the track in the log.

#include "app_model.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "manual_clock.hpp"
#include "shell_env.hpp"
#include "termination.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/pal/testing/test_platform.hpp"
#include "tolvena/testing/log_capture.hpp"

using namespace tolvena;
using namespace tolvena::app;
using namespace std::chrono_literals;

namespace {

TrackInfo track(std::uint64_t id, bool drm = false) {
  TrackInfo t;
  t.id = id;
  t.title = "track " + std::to_string(id);
  t.artist = "artist";
  t.drmProtected = drm;
  return t;
}

TrackList tracks(std::initializer_list<std::uint64_t> ids) {
  std::vector<TrackInfo> out;
  for (auto id : ids) out.push_back(track(id));
  return out;
}

struct Fixture {
  Fixture() {
    qputenv("TOLVENA_API_BASE", "https://127.0.0.1:9");
    qputenv("TOLVENA_WEB_ORIGIN", "https://127.0.0.1:9");
    qputenv("TOLVENA_ASSET_ORIGIN", "https://127.0.0.1:9");
    auth::save_token("token-for-a-closed-port");
    // An earlier test's backend may outlive its app for a moment (a task
    // still holds its player): held here, it cannot be mistaken for ours.
    const auto earlier = backend();
    app = std::make_unique<AppModel>(clock);
    // The player and its backend arrive from the background lane; the
    // player is attached on this thread a moment after its backend exists.
    QTRY_VERIFY(backend() && backend() != earlier);
    QTRY_VERIFY(app->player()->vm() != nullptr);
    settle();
  }
  ~Fixture() { app.reset(); }

  std::shared_ptr<tolvena::testing::RecordingPlayerBackend> backend() const {
    return tolvena::testing::last_player_backend();
  }
  QueueViewModel& queue() { return *app->queue()->vm(); }
  void set_queue(TrackList list, std::uint32_t start) {
    queue().dispatch(queue_cmd::replace{.tracks = std::move(list), .startIndex = start});
    settle();
  }
  std::optional<std::uint32_t> queue_index() { return queue().snapshot().currentIndex; }
  // Lets queued deliveries reach the main thread.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  std::optional<persistence::State> saved() {
    app->drainBackgroundWork();
    return persistence::load();
  }

  shelltest::ShellEnv env;
  tolvena::testing::LogCapture log;
  shelltest::ManualClock clock;
  std::unique_ptr<AppModel> app;
};

}  // namespace

class AppModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("TOLVENA_LOG", "info,tolvena_core=debug"); }

  void nothing_saved_leaves_the_queue_empty() {
    Fixture f;
    QTest::qWait(200);
    f.settle();
    QVERIFY(f.app->queue()->state().tracks.empty());
    QCOMPARE(f.app->queue()->currentIndex(), -1);
  }

  void a_restored_index_past_the_end_replaces_the_queue_and_prepares_nothing() {
    Fixture f;
    f.app->applyRestored({.tracks = tracks({1, 2}), .currentIndex = 2, .posMs = 500});
    f.settle();
    QCOMPARE(f.app->queue()->state().tracks.size(), std::size_t{2});
    QTest::qWait(300);
    QVERIFY(f.log.starting_with("prepare_track_id(").empty());
  }

  void a_restored_current_track_is_prepared_at_its_position() {
    Fixture f;
    f.app->applyRestored({.tracks = tracks({1, 2, 3}), .currentIndex = 1, .posMs = 500});
    f.settle();
    QCOMPARE(f.queue_index(), std::optional<std::uint32_t>(1));
    QTRY_VERIFY(!f.log.starting_with("prepare_track_id(2)").empty());
    QVERIFY(!f.app->player()->playing());
  }

  void an_end_and_a_failure_in_one_state_advance_twice() {
    Fixture f;
    f.set_queue(tracks({1, 2, 3, 4}), 0);
    PlayerState s = f.app->player()->state();
    s.eosSeq += 1;
    s.errorSeq += 1;
    s.error = "Couldn't load track #2: network timed out";
    s.failedWhileAdvancing = true;
    Q_EMIT f.app->player()->stored(s);
    // Both advances step the queue at once, before any load completes.
    QCOMPARE(f.queue_index(), std::optional<std::uint32_t>(2));
    QCOMPARE(f.app->transientError(), QString::fromStdString(*s.error));
  }

  void a_failure_of_a_chosen_track_shows_but_does_not_advance() {
    Fixture f;
    f.set_queue(tracks({1, 2, 3}), 0);
    PlayerState s = f.app->player()->state();
    s.errorSeq += 1;
    s.error = "Couldn't load track #1: not signed in";
    s.failedWhileAdvancing = false;
    Q_EMIT f.app->player()->stored(s);
    QCOMPARE(f.queue_index(), std::optional<std::uint32_t>(0));
    QCOMPARE(f.app->transientError(), QStringLiteral("Couldn't load track #1: not signed in"));
  }

  void next_from_the_media_controls_at_the_end_does_nothing() {
    Fixture f;
    f.set_queue(tracks({1, 2}), 1);
    f.app->handleMediaCommand(media_command::next{});
    QCOMPARE(f.queue_index(), std::optional<std::uint32_t>(1));
    f.app->handleMediaCommand(media_command::previous{});
    QCOMPARE(f.queue_index(), std::optional<std::uint32_t>(0));
    QTRY_VERIFY(!f.log.starting_with("start(1)").empty());  // previous played track 1
    QVERIFY(f.log.starting_with("start(2)").empty());
  }

  void the_desktop_is_kept_awake_only_while_playing() {
    Fixture f;
    const auto inhibitor = tolvena::testing::last_idle_inhibitor();
    QVERIFY(inhibitor != nullptr);
    auto play = [&](bool playing) {
      f.backend()->emit(player_event::stateChanged{playing});
      QTRY_COMPARE(f.app->player()->playing(), playing);
      f.app->drainBackgroundWork();
    };
    f.backend()->emit(player_event::trackChanged{track(1)});
    play(true);
    QVERIFY(inhibitor->inhibited());
    f.backend()->emit(player_event::position{5'000});  // ticks change nothing
    f.settle();
    play(false);
    QVERIFY(!inhibitor->inhibited());
    play(true);
    QCOMPARE(inhibitor->changes(), 3);
    // Quitting gives it back.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                      Qt::DirectConnection));
    f.app->drainBackgroundWork();
    QVERIFY(!inhibitor->inhibited());
  }

  void a_track_that_starts_unwatched_is_notified_once() {
    Fixture f;
    const auto notifications = tolvena::testing::last_notifications();
    QVERIFY(notifications != nullptr);
    QVERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive);  // no window here
    auto start = [&](std::uint64_t id) {
      f.backend()->emit(player_event::trackChanged{track(id)});
      f.backend()->emit(player_event::stateChanged{true});
      QTRY_VERIFY(f.app->player()->playing() && f.app->player()->currentId() == id);
      f.app->drainBackgroundWork();
    };
    start(1);
    f.backend()->emit(player_event::stateChanged{false});  // a pause and a resume
    f.backend()->emit(player_event::stateChanged{true});
    f.backend()->emit(player_event::position{4'000});
    f.settle();
    start(2);
    using Titles = std::vector<std::string>;
    QCOMPARE(notifications->tracks_shown(), (Titles{"track 1", "track 2"}));
  }

  void the_next_track_is_prefetched_once_as_the_current_one_nears_its_end() {
    Fixture f;
    f.set_queue(tracks({1, 2, 3}), 0);
    f.backend()->emit(player_event::trackChanged{track(1)});
    f.backend()->emit(player_event::duration{200'000});
    f.backend()->emit(player_event::stateChanged{true});
    f.backend()->emit(player_event::position{100'000});
    f.settle();
    QTRY_VERIFY(f.app->player()->playing());
    QVERIFY(f.log.starting_with("prefetch(").empty());  // far from the end
    f.backend()->emit(player_event::position{175'000});
    f.backend()->emit(player_event::position{176'000});
    QTRY_COMPARE(f.log.starting_with("prefetch(2)").size(), std::size_t{1});
    f.settle();
    QCOMPARE(f.log.starting_with("prefetch(").size(), std::size_t{1});
  }

  void the_system_play_command_is_a_toggle() {
    Fixture f;
    f.app->handleMediaCommand(media_command::play{});
    f.app->handleMediaCommand(media_command::pause{});
    std::vector<std::string> ops;
    for (const auto& c : f.backend()->calls()) ops.push_back(c.op);
    QVERIFY(std::find(ops.begin(), ops.end(), "toggle") != ops.end());
    QVERIFY(std::find(ops.begin(), ops.end(), "play") == ops.end());
  }

  void a_second_error_within_5_s_stays_a_full_5_s() {
    Fixture f;
    f.app->showTransientError("first");
    f.clock.advance(3s);
    f.app->showTransientError("second");
    f.clock.advance(2s);  // the first message's timer would end here
    QCOMPARE(f.app->transientError(), QStringLiteral("second"));
    f.clock.advance(2999ms);
    QCOMPARE(f.app->transientError(), QStringLiteral("second"));
    f.clock.advance(1ms);
    QCOMPARE(f.app->transientError(), QString());
  }

  void the_state_is_saved_on_a_track_change_a_tick_and_sigterm() {
    Fixture f;
    f.set_queue(tracks({7, 8, 9}), 1);
    QTRY_COMPARE(f.app->queue()->state().tracks.size(), std::size_t{3});
    // A track change saves at once.
    f.backend()->emit(player_event::trackChanged{track(8)});
    QTRY_VERIFY(f.app->player()->state().current && f.app->player()->state().current->id == 8);
    auto saved = f.saved();
    QVERIFY(saved);
    QCOMPARE(saved->queue_ids, (std::vector<std::uint64_t>{7, 8, 9}));
    QCOMPARE(saved->current_index, std::optional<std::uint64_t>(1));
    QCOMPARE(saved->current_track_id, std::optional<std::uint64_t>(8));
    // A position alone does not; the ten-second tick does.
    f.backend()->emit(player_event::position{12'345});
    QTRY_COMPARE(f.app->player()->state().posMs, std::uint64_t{12'345});
    QCOMPARE(f.saved()->pos_ms, std::uint64_t{0});
    f.clock.advance(10s);
    QCOMPARE(f.saved()->pos_ms, std::uint64_t{12'345});
    // SIGTERM quits the event loop through the normal path, which saves.
    f.backend()->emit(player_event::position{23'456});
    QTRY_COMPARE(f.app->player()->state().posMs, std::uint64_t{23'456});
    auto* watcher = quit_on_termination_signals(nullptr);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QCoreApplication::exec();
    delete watcher;
    QCOMPARE(f.saved()->pos_ms, std::uint64_t{23'456});
  }

  void the_playlist_bridge_is_made_once_per_key() {
    Fixture f;
    auto* a = f.app->playlistBridge("user:42");
    QVERIFY(a);
    QCOMPARE(f.app->playlistBridge("user:42"), a);
    QVERIFY(f.app->playlistBridge("system:soundcloud:system-playlists:x") != a);
    QCOMPARE(f.app->playlistBridge("nonsense"), nullptr);
  }

  void the_playlist_title_follows_the_library_or_falls_back() {
    Fixture f;
    QSignalSpy titles(f.app.get(), &AppModel::sectionTitleChanged);
    f.app->selectPlaylist("user:42");
    QCOMPARE(f.app->section(), AppModel::Section::Playlist);
    QCOMPARE(f.app->sectionTitle(), QStringLiteral("Playlist"));
    f.app->selectSection(AppModel::Section::Likes);
    QCOMPARE(f.app->sectionTitle(), QStringLiteral("Likes"));
    QCOMPARE(titles.count(), 2);
  }
};

QTEST_MAIN(AppModelTest)
#include "app_model_test.moc"
