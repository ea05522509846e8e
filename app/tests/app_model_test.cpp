// AppModel on the in-memory platform: the wiring around what plays (the
// media controls reach the playback session, its failures reach the banner,
// the desktop stays awake and is told of new tracks with their artwork, the
// playback state is saved on SIGTERM), the transient message's life, the
// playlist and person bridges, the way back through screens, what an opened
// link shows or says, a refused follow told once, and the playlist edits
// the service refuses told once, with nothing left behind.
//
// A token is stored and the service's origins point at a closed port, so any
// attempt to load a track fails fast.

#include "app_model.hpp"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "manual_clock.hpp"
#include "shell_env.hpp"
#include "termination.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/pal/testing/test_platform.hpp"
#include "tolvena/testing/log_capture.hpp"
#include "trackwire/testing/https_test_server.hpp"

using namespace tolvena;
using namespace tolvena::app;
using namespace std::chrono_literals;

namespace {

TrackInfo track(std::uint64_t id) {
  TrackInfo t;
  t.id = id;
  t.title = "track " + std::to_string(id);
  t.artist = "artist";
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
    auth::CredentialStore(make_keychain_backend({})).save_token("token-for-a-closed-port");
    // An earlier test's backend may outlive its app for a moment (a task
    // still holds its player): held here, it cannot be mistaken for ours.
    const auto earlier = backend();
    app = std::make_unique<AppModel>(Environment::read(), clock);
    // The session and its backend arrive from the background lane; the
    // session is attached on this thread a moment after its backend exists.
    QTRY_VERIFY(backend() && backend() != earlier);
    QTRY_VERIFY(app->playback()->session() != nullptr);
    settle();
  }
  ~Fixture() { app.reset(); }

  std::shared_ptr<tolvena::testing::RecordingPlayerBackend> backend() const {
    return tolvena::testing::last_player_backend();
  }
  PlaybackSession& session() { return *app->playback()->session(); }
  void set_queue(TrackList list, std::uint64_t start_id) {
    session().dispatch(playback_cmd::playTracks{std::move(list), start_id});
    settle();
  }
  std::optional<std::uint32_t> queue_index() { return session().snapshot().queue.current; }
  // The queue's track ids in play order.
  std::vector<std::uint64_t> queue_ids() {
    const auto queue = session().snapshot().queue;
    std::vector<std::uint64_t> ids;
    for (auto key : queue.order) ids.push_back(queue.entries[key].id);
    return ids;
  }
  // Lets queued deliveries reach the main thread.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Quitting waits for the saves.
  std::optional<persistence::State> saved() {
    return persistence::Store(Environment::read().config_dir).load();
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
  void initTestCase() { log::install("info,tolvena_core=debug"); }

  void the_media_controls_reach_the_playback_session() {
    Fixture f;
    f.session().dispatch(playback_cmd::setAutoplay{false});
    f.set_queue(tracks({1, 2}), 2);
    f.app->handleMediaCommand(media_command::next{});
    QCOMPARE(f.queue_index(), std::optional<std::uint32_t>(1));  // the end: nowhere to go
    f.app->handleMediaCommand(media_command::previous{});
    QTRY_COMPARE(f.queue_index(), std::optional<std::uint32_t>(0));
    f.app->handleMediaCommand(media_command::setShuffle{true});
    f.app->handleMediaCommand(media_command::setLoop{LoopStatus::track});
    QTRY_VERIFY(f.app->playback()->shuffle());
    QCOMPARE(f.app->playback()->repeat(), QStringLiteral("one"));
    f.app->handleMediaCommand(media_command::setLoop{LoopStatus::playlist});
    QTRY_COMPARE(f.app->playback()->repeat(), QStringLiteral("all"));
  }

  void a_track_that_cannot_load_is_told_in_the_banner() {
    Fixture f;
    f.set_queue(tracks({1}), 1);
    QTRY_VERIFY(f.app->transientError().startsWith("Couldn't load the track: "));
    QVERIFY2(!f.app->transientError().contains("127.0.0.1"), qPrintable(f.app->transientError()));
  }

  void sigterm_saves_the_queue_and_the_position() {
    Fixture f;
    f.set_queue(tracks({7, 8, 9}), 8);
    f.backend()->report(player_event::trackChanged{track(8)});
    f.backend()->report(player_event::position{23'456});
    QTRY_COMPARE(f.app->playback()->player().posMs, std::uint64_t{23'456});
    // SIGTERM quits the event loop through the normal path, which saves.
    auto* watcher = quit_on_termination_signals(nullptr);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QCoreApplication::exec();
    delete watcher;
    const auto saved = f.saved();
    QVERIFY(saved);
    QCOMPARE(saved->queue_ids, (std::vector<std::uint64_t>{7, 8, 9}));
    QCOMPARE(saved->current_track_id, std::optional<std::uint64_t>(8));
    QCOMPARE(saved->pos_ms, std::uint64_t{23'456});
  }

  void the_desktop_is_kept_awake_only_while_playing() {
    Fixture f;
    const auto inhibitor = tolvena::testing::last_idle_inhibitor();
    QVERIFY(inhibitor != nullptr);
    auto play = [&](bool playing) {
      f.backend()->report(player_event::stateChanged{playing});
      QTRY_COMPARE(f.app->playback()->playing(), playing);
      QTRY_COMPARE(inhibitor->inhibited(), playing);
    };
    f.backend()->report(player_event::trackChanged{track(1)});
    play(true);
    QVERIFY(inhibitor->inhibited());
    f.backend()->report(player_event::position{5'000});  // ticks change nothing
    f.settle();
    play(false);
    QVERIFY(!inhibitor->inhibited());
    play(true);
    QCOMPARE(inhibitor->changes(), 3);
    // Quitting gives it back.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                      Qt::DirectConnection));
    QTRY_VERIFY(!inhibitor->inhibited());
  }

  void a_track_that_starts_unwatched_is_notified_once() {
    Fixture f;
    const auto notifications = tolvena::testing::last_notifications();
    QVERIFY(notifications != nullptr);
    QVERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive);  // no window here
    auto start = [&](std::uint64_t id) {
      f.backend()->report(player_event::trackChanged{track(id)});
      f.backend()->report(player_event::stateChanged{true});
      QTRY_VERIFY(f.app->playback()->playing() && f.app->playback()->currentId() == id);
    };
    start(1);
    f.backend()->report(player_event::stateChanged{false});  // a pause and a resume
    f.backend()->report(player_event::stateChanged{true});
    f.backend()->report(player_event::position{4'000});
    f.settle();
    start(2);
    using Titles = std::vector<std::string>;
    QTRY_COMPARE(notifications->tracks_shown(), (Titles{"track 1", "track 2"}));
  }

  void the_desktop_shows_the_tracks_artwork_as_a_file() {
    using trackwire::testing::RecordedRequest;
    using trackwire::testing::ScriptedResponse;
    trackwire::testing::HttpsTestServer art;
    qputenv("TOLVENA_CA_BUNDLE", QByteArray::fromStdString(art.ca_file().string()));
    auto picture = [](const std::string& name) {
      return "\x89PNG\r\n\x1A\n" + name;
    };
    auto slow = ScriptedResponse::text(picture("one"), "image/png");
    slow.delay = 800ms;
    art.on("GET", "/one-t500x500.png", [slow](const RecordedRequest&) { return slow; });
    art.on("GET", "/two-t500x500.png", [&](const RecordedRequest&) {
      return ScriptedResponse::text(picture("two"), "image/png");
    });
    auto stalled = ScriptedResponse::text(picture("four"), "image/png");
    stalled.fault = ScriptedResponse::Fault::stall_headers;
    art.on("GET", "/four-t500x500.png", [stalled](const RecordedRequest&) { return stalled; });

    Fixture f;
    const auto now_playing = tolvena::testing::last_now_playing();
    const auto notifications = tolvena::testing::last_notifications();
    QVERIFY(now_playing && notifications);
    auto start = [&](std::uint64_t id, const std::string& artwork) {
      auto t = track(id);
      // The list's rendition; the desktop asks for the large one.
      if (!artwork.empty()) t.artworkUrl = art.origin() + "/" + artwork + "-large.png";
      f.backend()->report(player_event::trackChanged{t});
      f.backend()->report(player_event::stateChanged{true});
      QTRY_VERIFY(f.app->playback()->playing() && f.app->playback()->currentId() == id);
    };
    auto holds = [](const std::optional<std::filesystem::path>& file, const std::string& text) {
      if (!file) return false;
      std::ifstream in(*file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {}).ends_with(text);
    };

    // The first track's slow picture arrives after the second track started:
    // the display shows the second's only.
    start(1, "one");
    start(2, "two");
    QTRY_VERIFY(holds(now_playing->artwork(), "two"));
    QVERIFY(now_playing->artwork()->parent_path().filename() == "artwork");
    QTest::qWait(1200);
    QVERIFY(holds(now_playing->artwork(), "two"));
    // The notifications keep the tracks' order; the first went without its
    // picture rather than late.
    QTRY_COMPARE(notifications->tracks_shown(), (std::vector<std::string>{"track 1", "track 2"}));
    auto shown = notifications->artwork_shown();
    QVERIFY(!shown[0]);
    QVERIFY(holds(shown[1], "two"));

    // A track without artwork shows none; one whose picture never comes is
    // notified without it after a short wait.
    start(3, "");
    QTRY_VERIFY(!now_playing->artwork());
    start(4, "four");
    QTRY_COMPARE_WITH_TIMEOUT(notifications->tracks_shown().size(), std::size_t{4}, 10'000);
    shown = notifications->artwork_shown();
    QVERIFY(!shown[2]);
    QVERIFY(!shown[3]);
    QVERIFY(!now_playing->artwork());
    qunsetenv("TOLVENA_CA_BUNDLE");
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

  void the_playlist_bridge_is_made_once_per_key() {
    Fixture f;
    auto* a = f.app->playlistBridge("user:42");
    QVERIFY(a);
    QCOMPARE(f.app->playlistBridge("user:42"), a);
    QVERIFY(f.app->playlistBridge("system:soundcloud:system-playlists:x") != a);
    QCOMPARE(f.app->playlistBridge("nonsense"), nullptr);
  }

  void back_returns_through_the_screens_opened_in_order() {
    Fixture f;
    QSignalSpy changes(f.app.get(), &AppModel::sectionChanged);
    QVERIFY(!f.app->canGoBack());
    f.app->goBack();  // the first screen: nothing happens
    QCOMPARE(f.app->section(), AppModel::Section::Stream);
    QCOMPARE(changes.count(), 0);

    f.app->selectSection(AppModel::Section::Likes);
    f.app->openPerson(7);
    QCOMPARE(f.app->section(), AppModel::Section::Person);
    QCOMPARE(f.app->personId(), quint64{7});
    QCOMPARE(f.app->sectionTitle(), QStringLiteral("Profile"));  // not loaded (closed port)
    f.app->selectPlaylist("user:9:s-secret");
    f.app->openPerson(0);                             // nobody: nothing changes
    f.app->selectSection(AppModel::Section::Person);  // a person needs an id
    QCOMPARE(f.app->playlistKeyId(), QStringLiteral("user:9:s-secret"));
    QCOMPARE(changes.count(), 3);

    f.app->goBack();
    QCOMPARE(f.app->section(), AppModel::Section::Person);
    QCOMPARE(f.app->personId(), quint64{7});
    f.app->goBack();
    QCOMPARE(f.app->section(), AppModel::Section::Likes);
    QVERIFY(f.app->canGoForward());
    f.app->goForward();
    QCOMPARE(f.app->personId(), quint64{7});
    // A new section drops the way forward.
    f.app->selectSection(AppModel::Section::History);
    QCOMPARE(f.app->sectionTitle(), QStringLiteral("Recently played"));
    QVERIFY(!f.app->canGoForward());
    f.app->goBack();
    QCOMPARE(f.app->section(), AppModel::Section::Person);
  }

  void person_bridges_are_kept_for_the_last_twenty_people() {
    Fixture f;
    QCOMPARE(f.app->personBridge(0), nullptr);
    QPointer<PersonBridge> first = f.app->personBridge(1);
    QVERIFY(first);
    QCOMPARE(first->userId(), quint64{1});
    QCOMPARE(f.app->personBridge(1), first.data());
    QPointer<PersonBridge> second = f.app->personBridge(2);
    for (quint64 id = 3; id <= AppModel::kMaxPersonBridges; ++id) f.app->personBridge(id);
    f.app->personBridge(1);  // used again: the oldest is now 2
    f.app->personBridge(AppModel::kMaxPersonBridges + 1);
    // Deleted later: a screen going away may still read it in this turn.
    QVERIFY(second);
    QTRY_VERIFY(!second);
    QVERIFY(first);
  }

  void a_link_that_cannot_open_is_told_in_the_banner_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("told");
    QTest::newRow("words") << "some words"
                           << "This is not a link.";
    QTest::newRow("another site") << "https://example.org/a/b"
                                  << "Tolvena opens SoundCloud links only, not links to "
                                     "example.org.";
    QTest::newRow("the service's home") << "https://soundcloud.com/"
                                        << "This link does not name a track, playlist or person.";
    // The service cannot be reached (a closed port).
    QTest::newRow("unreachable") << "soundcloud.com/artist/track"
                                 << "Couldn't open the link";
  }
  void a_link_that_cannot_open_is_told_in_the_banner() {
    QFETCH(QString, text);
    QFETCH(QString, told);
    Fixture f;
    QSignalSpy errors(f.app.get(), &AppModel::transientErrorChanged);
    f.app->openLink(text);
    QTRY_VERIFY(f.app->transientError().startsWith(told));
    QTRY_VERIFY(!f.app->link()->loading());
    f.settle();
    QCOMPARE(errors.count(), 1);  // once, however many states follow
    QCOMPARE(f.app->section(), AppModel::Section::Stream);
    QVERIFY(f.queue_ids().empty());
  }

  void links_are_recognised_whole() {
    Fixture f;
    QVERIFY(f.app->isLink("https://soundcloud.com/a/b"));
    QVERIFY(f.app->isLink("  soundcloud.com/a/b?in=a/sets/c  "));
    QVERIFY(f.app->isLink("http://example.org/x"));  // to be told why not
    QVERIFY(!f.app->isLink("soundcloud"));
    QVERIFY(!f.app->isLink("dub techno"));
    QVERIFY(!f.app->isLink("https://soundcloud.com/a b"));
    QVERIFY(!f.app->isLink(""));
  }

  void what_a_link_names_opens() {
    Fixture f;
    UserInfo dana;
    dana.id = 5;
    dana.username = "dana";
    f.app->open_target(link_target::person{.user = dana});
    QCOMPARE(f.app->section(), AppModel::Section::Person);
    QCOMPARE(f.app->personId(), quint64{5});

    UserPlaylistInfo secret;
    secret.id = 7;
    secret.secretToken = "s-Ab1";
    f.app->open_target(link_target::playlist{.info = secret});
    QCOMPARE(f.app->section(), AppModel::Section::Playlist);
    QCOMPARE(f.app->playlistKeyId(), QStringLiteral("user:7:s-Ab1"));

    // A track plays alone, the screen stays.
    f.app->open_target(link_target::track{.info = track(3), .startMs = 5'000, .in = std::nullopt});
    QTRY_COMPARE(f.queue_ids(), std::vector<std::uint64_t>{3});
    QCOMPARE(f.app->playlistKeyId(), QStringLiteral("user:7:s-Ab1"));
  }

  void a_track_shared_from_a_playlist_that_cannot_load_plays_alone() {
    Fixture f;
    f.set_queue(tracks({1, 2}), 1);
    UserPlaylistInfo in;
    in.id = 8;
    f.app->open_target(link_target::track{.info = track(3), .startMs = 0, .in = in});
    // The playlist shows; its load fails on the closed port, and the track
    // plays by itself rather than nothing.
    QCOMPARE(f.app->section(), AppModel::Section::Playlist);
    QCOMPARE(f.app->playlistKeyId(), QStringLiteral("user:8"));
    QTRY_COMPARE_WITH_TIMEOUT(f.queue_ids(), std::vector<std::uint64_t>{3}, 10'000);
  }

  void a_refused_follow_is_told_once_also_after_a_sign_out() {
    Fixture f;
    UserInfo dana;
    dana.id = 5;
    dana.username = "dana";
    auto* following = f.app->following();
    QSignalSpy refused(following, &FollowingBridge::refused);
    QSignalSpy followed(following, &FollowingBridge::followedChanged);
    auto* page = f.app->personBridge(5);
    QSignalSpy page_followed(page, &PersonBridge::followedChanged);

    following->follow(dana, true);
    QTRY_VERIFY(following->follows(5));  // shown at once
    QTRY_COMPARE(refused.count(), 1);    // the service cannot be reached
    QVERIFY(!following->follows(5));     // and put back
    QVERIFY(!page->followed());
    QCOMPARE(page_followed.count(), 2);
    QVERIFY2(f.app->transientError().startsWith("Couldn't follow \"dana\""),
             qPrintable(f.app->transientError()));
    // More states (a refresh that fails) tell nothing again.
    following->refresh();
    QTRY_VERIFY(!following->loading() && !following->error().isEmpty());
    f.settle();
    QCOMPARE(refused.count(), 1);

    // The view model forgets everything at a sign-out and counts its
    // refusals again from nothing: the next refusal is still told.
    following->vm()->forget();
    f.settle();
    following->follow(dana, true);
    QTRY_COMPARE(refused.count(), 2);
  }

  void a_new_playlist_shows_at_once_and_a_refusal_takes_it_back_once() {
    Fixture f;
    auto* library = f.app->library();
    auto* rows = library->playlists();
    QSignalSpy refused(library, &LibraryBridge::refused);
    // A blank title is told at once; nothing is asked of the service.
    f.app->createPlaylist(QStringLiteral(" \t"), true);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(f.app->transientError(), QStringLiteral("A playlist needs a title."));
    f.settle();
    QCOMPARE(rows->count(), 0);

    f.app->createPlaylist(QStringLiteral("  Mix "), false);
    QTRY_COMPARE(rows->count(), 1);  // pending, before the service answers
    const auto row = rows->index(0);
    QCOMPARE(row.data(PlaylistListModel::TitleRole).toString(), QStringLiteral("Mix"));
    QVERIFY(row.data(PlaylistListModel::PendingRole).toBool());
    QVERIFY(!row.data(PlaylistListModel::IsPublicRole).toBool());
    // The service cannot be reached: the row goes, the reason is told once.
    QTRY_COMPARE(refused.count(), 2);
    QCOMPARE(rows->count(), 0);
    QVERIFY2(f.app->transientError().startsWith("Couldn't create \"Mix\""),
             qPrintable(f.app->transientError()));
    QVERIFY(f.app->transientIsError());
    library->refresh();
    QTRY_VERIFY(!library->loading());
    f.settle();
    QCOMPARE(refused.count(), 2);
    QCOMPARE(f.app->section(), AppModel::Section::Stream);  // nothing to open
  }

  void an_add_to_a_playlist_that_cannot_load_is_told_once() {
    Fixture f;
    auto* playlist = f.app->playlistBridge(QStringLiteral("user:42"));
    QSignalSpy refused(playlist, &ListBridge::refused);
    QTRY_VERIFY(!playlist->loading());
    // The same bridge (and view model) for the key while the model lives.
    QCOMPARE(f.app->playlistBridge(QStringLiteral("user:42")), playlist);
    playlist->add({track(1)});
    QTRY_COMPARE(refused.count(), 1);
    QVERIFY2(f.app->transientError().startsWith("Couldn't add to the playlist"),
             qPrintable(f.app->transientError()));
    playlist->refresh();
    QTRY_VERIFY(!playlist->loading());
    f.settle();
    QCOMPARE(refused.count(), 1);
    // Never loaded, it is nobody's to edit: edits do nothing.
    QVERIFY(!playlist->editable());
    playlist->removeRow(0, 1);
    playlist->moveBy(0, 1, 1);
    playlist->rename(QStringLiteral("Other"));
    f.settle();
    QCOMPARE(refused.count(), 1);
    QCOMPARE(playlist->tracks()->count(), 0);
  }

  void playlists_not_the_persons_own_take_no_adds_and_no_delete() {
    Fixture f;
    QSignalSpy sections(f.app.get(), &AppModel::sectionChanged);
    f.app->selectPlaylist(QStringLiteral("user:42"));
    // The library has not said the playlist is the person's.
    f.app->deletePlaylist(QStringLiteral("user:42"));
    QCOMPARE(f.app->transientError(), QStringLiteral("Only your own playlists can be deleted."));
    QCOMPARE(f.app->playlistKeyId(), QStringLiteral("user:42"));
    QCOMPARE(sections.count(), 1);
    f.app->addToPlaylist(QStringLiteral("user:42"), nullptr, 1);
    QCOMPARE(f.app->transientError(),
             QStringLiteral("Tracks can only be added to your own playlists."));
    f.app->deletePlaylist(QStringLiteral("system:soundcloud:system-playlists:x"));
    QCOMPARE(f.app->transientError(), QStringLiteral("Only your own playlists can be deleted."));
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
