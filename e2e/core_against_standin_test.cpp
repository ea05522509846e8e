// The core driven as the app drives it, against the local stand-in: sign in
// with a token the stand-in issues, browse every collection, play, toggle,
// save and restore, sign out; and the service's faults on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <thread>

#include "recording_observer.hpp"
#include "run_task.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/playback/session.hpp"
#include "tolvena/core/viewmodel/auth.hpp"
#include "tolvena/core/viewmodel/following.hpp"
#include "tolvena/core/viewmodel/library.hpp"
#include "tolvena/core/viewmodel/link.hpp"
#include "tolvena/core/viewmodel/person.hpp"
#include "tolvena/core/viewmodel/player.hpp"
#include "tolvena/core/viewmodel/relations.hpp"
#include "tolvena/core/viewmodel/search.hpp"
#include "tolvena/core/viewmodel/stream.hpp"
#include "tolvena/pal/testing/test_platform.hpp"
#include "tolvena/standin/testing/standin_process.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;
using standin::testing::StandinProcess;
namespace json = boost::json;

// One media cache for every run: the stand-in makes its media once.
std::filesystem::path state_dir() {
  return std::filesystem::temp_directory_path() / "tolvena-e2e-standin";
}

// Polls `done` every 5 ms and returns true as soon as it holds, or false once `timeout` (60 s by
// default) has passed. `done` is checked before the deadline, so a condition that already holds
// returns at once, even with a zero timeout.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Subscribes a recording observer, dispatches `cmd`, waits up to 60 s for the observer to have
// three states, then unsubscribes and returns the last state seen. A timeout is only an EXPECT
// failure, so the caller goes on with whatever state came last. `VM` must expose `StateType`,
// `subscribe`, `dispatch` and `unsubscribe`.
template <class VM, class Cmd>
typename VM::StateType refreshed(const std::shared_ptr<VM>& vm, Cmd cmd) {
  auto seen = std::make_shared<RecordingObserver<typename VM::StateType>>();
  vm->subscribe(seen);
  vm->dispatch(cmd);
  EXPECT_TRUE(seen->wait_for(3, 60s));
  // Unsubscribing before returning lets a later call to refreshed subscribe again on the same view
  // model, as several tests do.
  vm->unsubscribe();
  return seen->last();
}

class CoreAgainstStandinTest : public ::testing::Test {
 protected:
  // Started in SetUpTestSuite and destroyed in TearDownTestSuite. The final test kills the
  // process, so TearDown checks running() before talking to it.
  static inline std::unique_ptr<StandinProcess> standin;
  // The catalogue's "examples" object, read through example(). Each kind maps to an id, an object
  // with an "id", or an array of either.
  static inline json::object examples;
  std::shared_ptr<Core> core;
  std::filesystem::path config_home;

  // The tests that count likes expect more than 9000 liked tracks, which rests on the 10000 likes
  // asked for here.
  static void SetUpTestSuite() {
    standin = std::make_unique<StandinProcess>(
        STANDIN_PATH, state_dir(),
        std::vector<std::string>{"--likes", "10000", "--hidden-per-mille", "0"});
    examples = json::parse(standin->admin("GET", "/catalogue")).at("examples").as_object();
  }
  static void TearDownTestSuite() { standin.reset(); }

  // The order matters. The keychain is emptied and the client environment and XDG_CONFIG_HOME are
  // set before Core::create, so that Environment::read sees them. sign_in comes last because it
  // needs the core.
  void SetUp() override {
    InMemoryKeychain::reset();
    standin->export_client_env();
    // The directory is keyed by process id, so every test in one run uses the same path. TearDown
    // deletes it, so no test sees another's saved state.
    config_home =
        std::filesystem::temp_directory_path() / ("tolvena-e2e-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(config_home);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    core = Core::create(Environment::read());  // as the program reads it
    sign_in();
  }

  void TearDown() override {
    // Tasks of the test (a refresh that met a dead service) let go of the
    // core first, so that it ends here, joining its workers, and not on one
    // of them, which would leave that thread's TLS state to outlive the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits at most 10 s for other holders to drop the core. If they don't, it goes on regardless
    // and the expired check below reports it.
    while (core.use_count() > 1 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A weak pointer is the only way to tell that the core was really destroyed once this
    // fixture's reference is dropped.
    std::weak_ptr<Core> gone = core;
    core.reset();
    EXPECT_TRUE(wait_until([&] { return gone.expired(); }));
    if (standin->running()) standin->admin("DELETE", "/faults");
    std::filesystem::remove_all(config_home);
  }

  // Signs in as the web page would: the token, its expiry and the cookies.
  void sign_in() {
    auto issued = json::parse(standin->admin("POST", "/token", "{}")).as_object();
    std::vector<CookieRecord> cookies;
    for (const auto& c : issued.at("cookies").as_array()) {
      const auto& o = c.as_object();
      CookieRecord r{std::string(o.at("name").as_string()), std::string(o.at("value").as_string())};
      // Domain, path and expiry are optional. A value of any other type, such as null, leaves the
      // CookieRecord's default in place.
      if (o.at("domain").is_string()) r.domain = std::string(o.at("domain").as_string());
      if (o.at("path").is_string()) r.path = std::string(o.at("path").as_string());
      if (o.at("expires").is_int64()) r.expires = o.at("expires").as_int64();
      cookies.push_back(r);
    }
    auto auth = core->auth_view_model();
    auth->dispatch(auth_cmd::saveToken{{std::string(issued.at("token").as_string()),
                                        std::string(issued.at("expires").as_string()), cookies}});
    // A fatal failure here makes GoogleTest skip the test body, since it happens inside SetUp.
    ASSERT_TRUE(wait_until([&] { return auth->snapshot().authed; }));
  }

  // Takes the first element when the entry is an array, then that element's "id" if it is an
  // object. For example, [{"id":7},{"id":9}] gives 7 and a bare 7 gives 7. An empty array throws
  // from at(0).
  static std::uint64_t example(const char* kind) {
    const auto& v = examples.at(kind);
    const auto& first = v.is_array() ? v.as_array().at(0) : v;
    if (first.is_object()) return first.as_object().at("id").to_number<std::uint64_t>();
    return first.to_number<std::uint64_t>();
  }

  // `rule` is a JSON fault rule. The tests use "kind" (status or delay), "count" (how many
  // requests it hits; without it the rule stays until cleared), "origin", "method" and a "path"
  // pattern that may hold "*".
  void add_fault(const std::string& rule) { standin->admin("POST", "/faults", rule); }

  std::size_t api_requests(const std::string& path) { return requests("api", path); }
  // Client id discoveries start with the web origin's home page.
  std::size_t discoveries() { return requests("web", "/"); }
  // Matches the logged path exactly, so "/stream" does not count a request to "/stream/x".
  std::size_t requests(const std::string& origin, const std::string& path) {
    return count_requests(origin,
                          [&](const json::object& e) { return e.at("path").as_string() == path; });
  }
  // Requests on the API whose path ends in `suffix` and that the stand-in has
  // answered: a write's change is in its state by then.
  std::size_t answered_api_requests(const std::string& suffix) {
    return count_requests("api", [&](const json::object& e) {
      return std::string_view(e.at("path").as_string()).ends_with(suffix) &&
             e.at("status").to_number<int>() != 0;
    });
  }
  // Each call fetches up to 100000 entries of the origin's log afresh. The wait_until loops that
  // call it therefore re-read the whole log on every poll.
  std::size_t count_requests(const std::string& origin,
                             const std::function<bool(const json::object&)>& counts) {
    auto log = json::parse(standin->admin("GET", "/requests?origin=" + origin + "&limit=100000"))
                   .as_object();
    std::size_t n = 0;
    for (const auto& e : log.at("requests").as_array()) n += counts(e.as_object()) ? 1 : 0;
    return n;
  }
};

TEST_F(CoreAgainstStandinTest, BrowsesEveryCollection) {
  auto stream = refreshed(core->stream_view_model(), stream_cmd::refresh{});
  EXPECT_EQ(stream.error, std::nullopt);
  EXPECT_FALSE(stream.tracks.empty());

  auto likes = refreshed(core->likes_view_model(), relation_cmd::refresh{});
  ASSERT_EQ(likes.error, std::nullopt);
  EXPECT_GT(likes.tracks.size(), 9000u);  // liked playlists are not tracks
  // Every liked track listed has its id in likedIds, and nothing else is in it.
  EXPECT_EQ(likes.likedIds.size(), likes.tracks.size());

  auto reposts = refreshed(core->reposts_view_model(), relation_cmd::refresh{});
  EXPECT_EQ(reposts.error, std::nullopt);
  EXPECT_FALSE(reposts.ids.empty());

  auto library = refreshed(core->library_view_model(), library_cmd::refresh{});
  ASSERT_EQ(library.error, std::nullopt);
  ASSERT_FALSE(library.system.empty());
  ASSERT_FALSE(library.user.empty());

  // The first of the person's own playlists, whatever it holds, must load without error.
  auto user_list = refreshed(core->playlist_view_model(playlist_key::user{library.user[0].id}),
                             playlist_cmd::refresh{});
  EXPECT_EQ(user_list.error, std::nullopt);
  auto long_list =
      refreshed(core->playlist_view_model(playlist_key::user{example("long_playlist")}),
                playlist_cmd::refresh{});
  EXPECT_EQ(long_list.error, std::nullopt);
  EXPECT_GT(long_list.tracks.size(), 100u);  // stubs fetched in chunks of 50
  // In the playlist's own order, though "/tracks?ids=" answers in another.
  {
    auto own = json::parse(
        standin->admin("GET", "/catalogue/playlists/" + std::to_string(example("long_playlist"))));
    std::vector<std::uint64_t> expected;
    for (const auto& id : own.at("track_ids").as_array()) {
      expected.push_back(id.to_number<std::uint64_t>());
    }
    std::vector<std::uint64_t> shown;
    for (const auto& t : long_list.tracks) shown.push_back(t.id);
    // Ids the service no longer knows are left out; the rest keep their order.
    std::vector<std::uint64_t> known;
    for (auto id : expected) {
      if (std::find(shown.begin(), shown.end(), id) != shown.end()) known.push_back(id);
    }
    EXPECT_EQ(shown, known);
    // More than 50 known ids means the order is checked across at least two chunks of 50.
    EXPECT_GT(known.size(), 50u);
  }
  auto system_list =
      refreshed(core->playlist_view_model(playlist_key::system{library.system[0].urn}),
                playlist_cmd::refresh{});
  EXPECT_EQ(system_list.error, std::nullopt);

  auto search = core->search_view_model();
  // The query is the first word of the first liked title. With no space, find gives npos and
  // substr returns the whole title.
  search->dispatch(
      search_cmd::setQuery{likes.tracks[0].title.substr(0, likes.tracks[0].title.find(' '))});
  auto found = refreshed(search, search_cmd::submit{});
  EXPECT_EQ(found.error, std::nullopt);
  EXPECT_FALSE(found.results.empty());
}

TEST_F(CoreAgainstStandinTest, PlaysProgressiveAndHlsAndRefusesDrmOnly) {
  auto backend = std::make_shared<RecordingPlayerBackend>();
  auto player = core->player_view_model(backend);
  // Collects only the backend calls that start playback, in the order they were made.
  auto loads = [&] {
    std::vector<BackendCall> out;
    for (auto& c : backend->calls()) {
      if (c.op == "load_and_play") out.push_back(c);
    }
    return out;
  };

  player->play_track_id(example("progressive_mp3"));
  ASSERT_TRUE(wait_until([&] { return loads().size() == 1; }));
  // Asking for bytes 0-1023 must give a 206 with exactly 1024 bytes: the URL supports range
  // requests.
  auto mp3 = standin->fetch(loads()[0].url, "0-1023");
  EXPECT_EQ(mp3.status, 206);  // seekable
  EXPECT_EQ(mp3.body.size(), 1024u);

  player->play_track_id(example("hls_aac"));
  ASSERT_TRUE(wait_until([&] { return loads().size() == 2; }));
  auto playlist = standin->fetch(loads()[1].url);
  ASSERT_EQ(playlist.status, 200);
  ASSERT_TRUE(playlist.body.starts_with("#EXTM3U"));
  // The first line that is neither empty nor starts with '#' is taken as the first segment's URI.
  std::string segment;
  std::istringstream lines(playlist.body);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') {
      segment = line;
      break;
    }
  }
  ASSERT_FALSE(segment.empty());
  // A relative segment URI is resolved against the playlist URL's directory. For example,
  // ".../hls/index.m3u8" with "seg0" gives ".../hls/seg0".
  if (!segment.starts_with("http"))
    segment = loads()[1].url.substr(0, loads()[1].url.rfind('/') + 1) + segment;
  auto media = standin->fetch(segment);
  EXPECT_EQ(media.status, 200);
  EXPECT_FALSE(media.body.empty());

  auto seen = std::make_shared<RecordingObserver<PlayerState>>();
  player->subscribe(seen);
  // errorSeq grows by one with each error the player reports. The baseline lets the two refusals
  // below be told apart.
  const auto errors = player->snapshot().errorSeq;
  player->play_track_id(example("drm_only"));
  // Waits on the observer's latest state rather than a snapshot, so the error text read next
  // belongs to this refusal.
  ASSERT_TRUE(wait_until([&] { return seen->last().errorSeq == errors + 1; }));
  EXPECT_TRUE(seen->last().error->ends_with("only with DRM, which Tolvena can't play"))
      << *seen->last().error;
  // Kept from the listener's country: said so, in those words.
  player->play_track_id(example("blocked"));
  ASSERT_TRUE(wait_until([&] { return seen->last().errorSeq == errors + 2; }));
  EXPECT_TRUE(seen->last().error->ends_with(": not available in your country"))
      << *seen->last().error;
  // Still two loads: neither the DRM-only track nor the blocked one reached the backend.
  EXPECT_EQ(loads().size(), 2u);
  backend->attach(nullptr);  // ends the player and backend holding each other
}

TEST_F(CoreAgainstStandinTest, TogglesShowInALaterRefresh) {
  const auto track = example("not_liked");
  auto likes = core->likes_view_model();
  likes->dispatch(relation_cmd::toggle{track, true});
  auto reposts = core->reposts_view_model();
  reposts->dispatch(relation_cmd::toggle{track, true});
  // Only suffixes are given: answered_api_requests matches with ends_with, so any prefix before
  // them does not matter.
  const auto like_path = "/track_likes/" + std::to_string(track);
  const auto repost_path = "/me/track_reposts/" + std::to_string(track);
  // Both writes must be answered before refreshing, or the refresh could read the service's state
  // before the change.
  ASSERT_TRUE(wait_until([&] {
    return answered_api_requests(like_path) == 1 && answered_api_requests(repost_path) == 1;
  }));
  auto liked = refreshed(likes, relation_cmd::refresh{});
  EXPECT_NE(std::find(liked.likedIds.begin(), liked.likedIds.end(), track), liked.likedIds.end());
  auto reposted = refreshed(reposts, relation_cmd::refresh{});
  EXPECT_NE(std::find(reposted.ids.begin(), reposted.ids.end(), track), reposted.ids.end());
  EXPECT_EQ(liked.error, std::nullopt);

  likes->dispatch(relation_cmd::toggle{track, false});
  // The second answered request on the like path is the unlike.
  ASSERT_TRUE(wait_until([&] { return answered_api_requests(like_path) == 2; }));
  auto unliked = refreshed(likes, relation_cmd::refresh{});
  EXPECT_EQ(std::find(unliked.likedIds.begin(), unliked.likedIds.end(), track),
            unliked.likedIds.end());
}

// The person's own playlists against the stand-in: quick edits while a
// write is slow all reach it (merged into one more write), a refused write
// puts back what it holds, someone else's playlist takes no edit, and a
// playlist made and deleted comes and goes.
TEST_F(CoreAgainstStandinTest, OwnPlaylistsLoseNoEditAndPutBackARefusal) {
  const auto own = example("own_playlist");
  auto held = [&](std::uint64_t id) {
    return json::parse(standin->admin("GET", "/catalogue/playlists/" + std::to_string(id)))
        .as_object();
  };
  auto held_ids = [&](std::uint64_t id) {
    const auto playlist = held(id);  // lives through the loop
    std::vector<std::uint64_t> ids;
    for (const auto& v : playlist.at("track_ids").as_array())
      ids.push_back(v.to_number<std::uint64_t>());
    return ids;
  };
  // Counts PUTs on exactly this playlist's path, so writes to other playlists are left out.
  auto puts = [&] {
    return count_requests("api", [&](const json::object& e) {
      return e.at("method") == "PUT" &&
             e.at("path").as_string() == "/playlists/" + std::to_string(own);
    });
  };
  // Waits until the view model is no longer saving and returns its snapshot at that point.
  auto settled = [&](const std::shared_ptr<PlaylistViewModel>& vm) {
    EXPECT_TRUE(wait_until([&] { return !vm->snapshot().saving; }));
    return vm->snapshot();
  };

  auto library = refreshed(core->library_view_model(), library_cmd::refresh{});
  // The library must know the signed-in person's id for ownership to be compared.
  ASSERT_TRUE(library.ownId);
  auto listed = [&](std::uint64_t id) {
    return std::find_if(library.user.begin(), library.user.end(),
                        [&](const UserPlaylistInfo& p) { return p.id == id; });
  };
  ASSERT_NE(listed(own), library.user.end());
  EXPECT_EQ(listed(own)->ownerId, *library.ownId);
  ASSERT_NE(listed(example("others_playlist")), library.user.end());
  EXPECT_NE(listed(example("others_playlist"))->ownerId, *library.ownId);

  auto vm = core->playlist_view_model(playlist_key::user{own});
  auto s = refreshed(vm, playlist_cmd::refresh{});
  ASSERT_TRUE(s.editable);
  ASSERT_GE(s.tracks.size(), 5u);
  // A track from the catalogue's "addable_tracks" list, used for both the add and the new
  // playlist.
  const auto addable = examples.at("addable_tracks").as_array().at(0).to_number<std::uint64_t>();

  // While the first write waits on the service, four more edits are made.
  add_fault(
      R"({"kind":"delay","delay_ms":800,"count":1,"origin":"api","method":"PUT","path":"/playlists/*"})");
  // A fresh snapshot is read after each move because rows refer to the list as already edited
  // locally. After moving row 0 to row 2, row 4 names a different track than it did before.
  vm->dispatch(playlist_cmd::move{.from = 0, .to = 2, .trackId = s.tracks[0].id});
  s = vm->snapshot();
  vm->dispatch(playlist_cmd::move{.from = 4, .to = 0, .trackId = s.tracks[4].id});
  s = vm->snapshot();
  vm->dispatch(playlist_cmd::remove{.row = 1, .trackId = s.tracks[1].id});
  vm->dispatch(playlist_cmd::add{.tracks = {TrackInfo{.id = addable, .title = "Added"}}});
  vm->dispatch(playlist_cmd::rename{.title = "Edited quickly"});
  s = settled(vm);
  EXPECT_EQ(puts(), 2u);
  EXPECT_EQ(held_ids(own), s.content->trackIds);
  EXPECT_EQ(s.content->trackIds.back(), addable);
  EXPECT_EQ(held(own).at("title"), "Edited quickly");
  EXPECT_EQ(s.refusal, Notice{});

  // A refused write: the list goes back to what the stand-in holds.
  const auto before = held_ids(own);
  // One PUT answered 403 stands here as a refusal that the view model reports.
  add_fault(
      R"({"kind":"status","status":403,"count":1,"origin":"api","method":"PUT","path":"/playlists/*"})");
  vm->dispatch(playlist_cmd::remove{.row = 0, .trackId = s.tracks[0].id});
  s = settled(vm);
  EXPECT_EQ(s.content->trackIds, before);
  EXPECT_EQ(held_ids(own), before);
  EXPECT_EQ(s.refusal.message, "Couldn't change \"Edited quickly\": SoundCloud doesn't allow it");

  // The same playlist view model kind, opened on a playlist owned by someone else.
  auto theirs = core->playlist_view_model(playlist_key::user{example("others_playlist")});
  EXPECT_FALSE(refreshed(theirs, playlist_cmd::refresh{}).editable);

  // Made, then deleted.
  auto lib = core->library_view_model();
  refreshed(lib, library_cmd::refresh{});
  lib->dispatch(library_cmd::create{.title = "Made here",
                                    .isPublic = false,
                                    .tracks = {TrackInfo{.id = addable, .title = "Added"}}});
  // created.seq counts creations made through this library view model. This is its first, so it
  // becomes 1.
  ASSERT_TRUE(wait_until([&] { return lib->snapshot().created.seq == 1; }));
  const auto made = lib->snapshot().created.id;
  EXPECT_EQ(held_ids(made), (std::vector<std::uint64_t>{addable}));
  EXPECT_EQ(held(made).at("sharing"), "private");
  lib->dispatch(library_cmd::deletePlaylist{.id = made});
  ASSERT_TRUE(wait_until([&] {
    return count_requests("api", [&](const json::object& e) {
             return e.at("method") == "DELETE" && e.at("status").to_number<int>() == 200;
           }) == 1;
  }));
  auto after = refreshed(lib, library_cmd::refresh{});
  EXPECT_TRUE(std::none_of(after.user.begin(), after.user.end(),
                           [&](const UserPlaylistInfo& p) { return p.id == made; }));
}

// A person's page read to the end agrees with the stand-in's own lists; a
// follow shows in the next refresh and in the person's count; each kind of
// link opens what it names.
TEST_F(CoreAgainstStandinTest, PeopleFollowingAndLinks) {
  const auto artist = example("user_with_many_tracks");
  auto listed =
      json::parse(standin->admin("GET", "/catalogue/users/" + std::to_string(artist))).as_object();
  std::vector<std::uint64_t> expected;
  for (const auto& id : listed.at("track_ids").as_array())
    expected.push_back(id.to_number<std::uint64_t>());
  auto person = core->person_view_model(artist);
  auto page = refreshed(person, person_cmd::refresh{});
  // On failure the page's error, if any, is printed.
  ASSERT_TRUE(page.user) << page.error.value_or("");
  EXPECT_EQ(page.user->trackCount, expected.size());
  // Keeps asking for more tracks while there is a next page. Each round waits until loading stops
  // and the list has grown or an error was set.
  while (page.moreTracks.next) {
    const auto shown = page.tracks.size();
    person->dispatch(person_cmd::loadMore{PersonList::tracks});
    ASSERT_TRUE(wait_until([&] {
      const auto s = person->snapshot();
      return !s.moreTracks.loading && (s.tracks.size() > shown || s.moreTracks.error);
    }));
    page = person->snapshot();
    ASSERT_EQ(page.moreTracks.error, std::nullopt);
  }
  std::vector<std::uint64_t> read;
  for (const auto& t : page.tracks) read.push_back(t.id);
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(std::all_of(page.tracks.begin(), page.tracks.end(),
                          [&](const TrackInfo& t) { return t.artistId == artist; }));

  const auto stranger = example("not_followed_user");
  auto following = core->following_view_model();
  auto before = refreshed(following, following_cmd::refresh{});
  EXPECT_EQ(std::count(before.followedIds.begin(), before.followedIds.end(), stranger), 0);
  // A UserInfo with only an id and a placeholder name is enough to follow.
  following->dispatch(following_cmd::follow{UserInfo{.id = stranger, .username = "x"}, true});
  ASSERT_TRUE(wait_until(
      [&] { return answered_api_requests("/me/followings/" + std::to_string(stranger)) == 1; }));
  auto after = refreshed(following, following_cmd::refresh{});
  EXPECT_EQ(std::count(after.followedIds.begin(), after.followedIds.end(), stranger), 1);
  EXPECT_EQ(after.users[0].id, stranger);  // the latest first
  auto followed = refreshed(core->person_view_model(stranger), person_cmd::refresh{});
  ASSERT_TRUE(followed.user);
  // The follower count read while followed. Unfollowing must lower it by exactly one.
  const auto count = followed.user->followersCount;
  following->dispatch(following_cmd::follow{*followed.user, false});
  ASSERT_TRUE(wait_until(
      [&] { return answered_api_requests("/me/followings/" + std::to_string(stranger)) == 2; }));
  auto unfollowed = refreshed(core->person_view_model(stranger), person_cmd::refresh{});
  EXPECT_EQ(unfollowed.user->followersCount, count - 1);

  const auto& links = examples.at("links").as_object();
  auto link = [&](const char* kind) {
    return std::string(links.at(kind).as_string());
  };
  auto links_vm = core->link_view_model();
  // Reads the sequence number before opening and waits for it to grow, so the snapshot returned
  // belongs to this open and not to an earlier one.
  auto open = [&](const std::string& text) {
    const auto seq = links_vm->snapshot().seq;
    links_vm->dispatch(link_cmd::open{text});
    EXPECT_TRUE(wait_until([&] { return links_vm->snapshot().seq > seq; }));
    return links_vm->snapshot();
  };
  EXPECT_TRUE(std::holds_alternative<link_target::person>(*open(link("user")).opened));
  EXPECT_TRUE(std::holds_alternative<link_target::playlist>(*open(link("playlist")).opened));
  const auto secret = open(link("secret_playlist"));
  ASSERT_TRUE(secret.opened) << secret.error.value_or("");
  EXPECT_TRUE(std::get<link_target::playlist>(*secret.opened).info.secretToken.has_value());
  const auto in = open(link("track_in_playlist"));
  ASSERT_TRUE(in.opened) << in.error.value_or("");
  EXPECT_TRUE(std::get<link_target::track>(*in.opened).in.has_value());
  const auto at = open(link("track_at_time"));
  ASSERT_TRUE(at.opened) << at.error.value_or("");
  // 83000 ms is 1 min 23 s into the track.
  EXPECT_EQ(std::get<link_target::track>(*at.opened).startMs, 83'000u);
  // A private track plays from its link: the player reads it again by id.
  const auto private_track = open(link("secret_track"));
  ASSERT_TRUE(private_track.opened) << private_track.error.value_or("");
  // run drives a core task to completion and gives back its result. api() yields the client, or an
  // error when signed out.
  auto client = run(*core, core->api());
  ASSERT_TRUE(client);
  const auto id = std::get<link_target::track>(*private_track.opened).info.id;
  // Reading the private track again by id alone must succeed. On failure the whole error chain is
  // printed.
  auto again = run(*core, (*client)->get_track(id));
  EXPECT_TRUE(again) << again.error().chain();
  EXPECT_EQ(open(link("unknown")).error, "Nothing was found at this link.");
}

// The queue runs out: the service's related tracks go on, and a track with
// none ends playback without a word.
TEST_F(CoreAgainstStandinTest, AutoplayGoesOnWithTheServicesRelatedTracks) {
  auto backend = std::make_shared<RecordingPlayerBackend>();
  auto session = core->playback_session(backend);
  // The ids of the tracks handed to the backend for playback, in order.
  auto loaded = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& c : backend->calls()) {
      if (c.op == "load_and_play") out.push_back(c.track->id);
    }
    return out;
  };
  const auto seed = example("with_related");
  // Nested run: first the client, then the seed track through it. value() throws if there is no
  // client.
  auto seed_track = run(*core, run(*core, core->api()).value()->get_track(seed));
  ASSERT_TRUE(seed_track);
  session->dispatch(playback_cmd::playTracks{std::vector{info_from_track(*seed_track)}, seed});
  ASSERT_TRUE(wait_until([&] { return loaded().size() == 1; }));
  // Reporting playing and then end of stream is what makes the session move past the last queued
  // track.
  backend->report(player_event::stateChanged{true});
  backend->report(player_event::endOfStream{});
  ASSERT_TRUE(wait_until([&] { return loaded().size() == 2; }));
  const auto s = session->snapshot();
  EXPECT_GT(s.queue.order.size(), 1u);
  // Entries from index 1 onward were added by autoplay; index 0 is the seed the test queued.
  EXPECT_EQ(s.queue.autoplayFrom, 1u);
  EXPECT_NE(loaded()[1], seed);
  // The related tracks were asked for exactly once for the seed.
  EXPECT_EQ(api_requests("/tracks/" + std::to_string(seed) + "/related"), 1u);

  const auto lonely = example("without_related");
  auto lonely_track = run(*core, run(*core, core->api()).value()->get_track(lonely));
  ASSERT_TRUE(lonely_track);
  session->dispatch(playback_cmd::playTracks{std::vector{info_from_track(*lonely_track)}, lonely});
  ASSERT_TRUE(wait_until([&] { return loaded().size() == 3; }));
  backend->report(player_event::stateChanged{true});
  backend->report(player_event::endOfStream{});
  ASSERT_TRUE(wait_until(
      [&] { return api_requests("/tracks/" + std::to_string(lonely) + "/related") == 1; }));
  // Gives the session time to load a further track had it done so. Three loads and no error then
  // show that playback ended quietly.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(loaded().size(), 3u);
  EXPECT_EQ(session->snapshot().player.errorSeq, 0u);
  backend->attach(nullptr);
}

TEST_F(CoreAgainstStandinTest, SavesRestoresAndSignsOut) {
  const std::vector<std::uint64_t> ids = {example("progressive_mp3"), example("hls_aac"),
                                          example("drm_only")};
  // The saved index 2 and the saved track id ids[1] disagree. The restored current below is 1, so
  // the id decides. 12345 is the saved position in ms.
  core->config_files().save(persistence::State{ids, 2, ids[1], 12345});
  auto backend = std::make_shared<RecordingPlayerBackend>();
  auto session = core->playback_session(backend);
  session->restore();
  // Waits for a prepare call on the backend, which the restore makes for the current track.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& c : backend->calls()) {
      if (c.op == "prepare") return true;
    }
    return false;
  }));
  const auto restored = session->snapshot();
  ASSERT_EQ(restored.queue.order.size(), 3u);
  EXPECT_EQ(restored.queue.current, 1u);  // by the saved track id
  EXPECT_TRUE(restored.queue.entries[restored.queue.order[2]].drmProtected);
  // The last backend call carries the saved position and the current track.
  EXPECT_EQ(backend->calls().back().ms, 12345u);
  EXPECT_EQ(backend->calls().back().track->id, ids[1]);
  backend->attach(nullptr);

  core->auth_view_model()->dispatch(auth_cmd::clearToken{});
  // Signing out takes effect asynchronously, so this waits until api() fails with the signed-out
  // kind.
  ASSERT_TRUE(wait_until([&] {
    auto api = run(*core, core->api());
    return !api && api.error().kind() == ErrorKind::signed_out;
  }));
  // A signed-out stream refresh gives an empty list and no error.
  auto stream = refreshed(core->stream_view_model(), stream_cmd::refresh{});
  EXPECT_EQ(stream.error, std::nullopt);
  EXPECT_TRUE(stream.tracks.empty());
}

TEST_F(CoreAgainstStandinTest, LikesAreReadInFullAcrossEmptyPages) {
  auto likes = core->likes_view_model();
  const auto plain = refreshed(likes, relation_cmd::refresh{});
  ASSERT_EQ(plain.error, std::nullopt);
  // 10,000 likes fill the 50 pages the reader allows; an empty page before
  // every second one must neither end paging nor use up the allowance.
  standin->admin("PUT", "/knobs", R"({"empty_page_every":2})");
  const auto with_empty = refreshed(likes, relation_cmd::refresh{});
  standin->admin("PUT", "/knobs", R"({"empty_page_every":0})");
  ASSERT_EQ(with_empty.error, std::nullopt);
  EXPECT_GT(with_empty.tracks.size(), 9000u);
  // The result is the same list as without empty pages: nothing lost, nothing doubled.
  EXPECT_EQ(with_empty.tracks, plain.tracks);
}

TEST_F(CoreAgainstStandinTest, A429AndA403AreRetriedOnce) {
  // Each status is tried in turn, with a fault that hits only one stream request.
  for (const char* status : {"429", "403"}) {
    const auto before = api_requests("/stream");
    add_fault(
        std::string(R"({"kind":"status","count":1,"origin":"api","path":"/stream","status":)") +
        status + "}");
    auto stream = refreshed(core->stream_view_model(), stream_cmd::refresh{});
    EXPECT_EQ(stream.error, std::nullopt) << status;
    // Two more requests: the refused one and the retry that was answered.
    EXPECT_EQ(api_requests("/stream") - before, 2u) << status;  // refused once, then answered
  }
}

TEST_F(CoreAgainstStandinTest, ARequestSlowerThanTenSecondsTimesOut) {
  run(*core, core->api());  // built before the fault, so only the stream is slow
  add_fault(R"({"kind":"delay","delay_ms":12000,"count":1,"origin":"api","path":"/stream"})");
  auto stream = refreshed(core->stream_view_model(), stream_cmd::refresh{});
  EXPECT_EQ(stream.error, "SoundCloud took too long to answer");
}

// The service retires its public client id whenever its site is deployed.
TEST_F(CoreAgainstStandinTest, ARetiredClientIdIsFoundAgainForReadsPlaysAndToggles) {
  // value() builds the client with the current id before any rotation.
  ASSERT_TRUE(run(*core, core->api()).value());
  const auto rotate = [] {
    standin->admin("POST", "/client-id/rotate");
  };

  // Three reads refused at once share one discovery and all succeed.
  rotate();
  auto before = discoveries();
  auto stream_vm = core->stream_view_model();
  auto likes_vm = core->likes_view_model();
  auto reposts_vm = core->reposts_view_model();
  // Each observer is subscribed before its refresh is dispatched, so all three states each refresh
  // produces are recorded.
  auto stream_seen = std::make_shared<RecordingObserver<StreamState>>();
  auto likes_seen = std::make_shared<RecordingObserver<LikesState>>();
  auto reposts_seen = std::make_shared<RecordingObserver<RepostsState>>();
  stream_vm->subscribe(stream_seen);
  likes_vm->subscribe(likes_seen);
  reposts_vm->subscribe(reposts_seen);
  stream_vm->dispatch(stream_cmd::refresh{});
  likes_vm->dispatch(relation_cmd::refresh{});
  reposts_vm->dispatch(relation_cmd::refresh{});
  ASSERT_TRUE(stream_seen->wait_for(3, 60s) && likes_seen->wait_for(3, 60s) &&
              reposts_seen->wait_for(3, 60s));
  EXPECT_EQ(stream_seen->last().error, std::nullopt);
  EXPECT_FALSE(stream_seen->last().tracks.empty());
  EXPECT_EQ(likes_seen->last().error, std::nullopt);
  EXPECT_GT(likes_seen->last().tracks.size(), 9000u);
  EXPECT_EQ(reposts_seen->last().error, std::nullopt);
  // The three refused reads shared a single client id discovery.
  EXPECT_EQ(discoveries() - before, 1u);
  stream_vm->unsubscribe();
  likes_vm->unsubscribe();
  reposts_vm->unsubscribe();

  // A play resolves its stream with the new id.
  rotate();
  auto backend = std::make_shared<RecordingPlayerBackend>();
  auto player = core->player_view_model(backend);
  player->play_track_id(example("progressive_mp3"));
  ASSERT_TRUE(wait_until([&] {
    for (const auto& c : backend->calls()) {
      if (c.op == "load_and_play") return true;
    }
    return false;
  }));
  EXPECT_EQ(player->snapshot().error, std::nullopt);
  backend->attach(nullptr);

  // A toggle is written with the new id and shows in a later refresh.
  rotate();
  const auto track = example("not_liked");
  likes_vm->dispatch(relation_cmd::toggle{track, true});
  const auto me = run(*core, run(*core, core->api()).value()->me_id()).value();
  // The full like path for the signed-in person, counted with an exact match.
  const auto like_path = "/users/" + std::to_string(me) + "/track_likes/" + std::to_string(track);
  ASSERT_TRUE(wait_until([&] { return api_requests(like_path) == 2; }));  // refused, then written
  auto liked = refreshed(likes_vm, relation_cmd::refresh{});
  EXPECT_EQ(liked.error, std::nullopt);
  EXPECT_NE(std::find(liked.likedIds.begin(), liked.likedIds.end(), track), liked.likedIds.end());
  // The unlike is the third request on this path.
  likes_vm->dispatch(relation_cmd::toggle{track, false});
  ASSERT_TRUE(wait_until([&] { return api_requests(like_path) == 3; }));

  // A refused token is not a retired id: one discovery finds the same id and
  // the 401 stands, without a second request.
  before = discoveries();
  const auto streams = api_requests("/stream");
  // With no count, this 401 applies to every stream request until TearDown clears the faults.
  add_fault(R"({"kind":"status","status":401,"origin":"api","path":"/stream"})");
  auto refused = refreshed(core->stream_view_model(), stream_cmd::refresh{});
  EXPECT_EQ(refused.error, "You're signed out of SoundCloud; sign in again");
  // A single stream request: the 401 was not retried.
  EXPECT_EQ(api_requests("/stream") - streams, 1u);
  EXPECT_EQ(discoveries() - before, 1u);
}

// Last: it stops the stand-in.
TEST_F(CoreAgainstStandinTest, ZZAServiceThatGoesAwayDuringPagingLeavesNothingPartial) {
  auto likes = core->likes_view_model();
  auto before = refreshed(likes, relation_cmd::refresh{});
  ASSERT_EQ(before.error, std::nullopt);
  // With no count, every likes page is slowed by 200 ms, so the kill lands while paging is still
  // going on.
  add_fault(R"({"kind":"delay","delay_ms":200,"origin":"api","path":"/users/*/likes"})");
  auto seen = std::make_shared<RecordingObserver<LikesState>>();
  likes->subscribe(seen);
  // The baseline of answered likes pages. The kill waits for three more, so paging has started but
  // not finished.
  const auto pages_before = answered_api_requests("/likes");
  likes->dispatch(relation_cmd::refresh{});
  ASSERT_TRUE(wait_until([&] { return answered_api_requests("/likes") >= pages_before + 3; }));
  standin->kill_now();
  ASSERT_TRUE(seen->wait_for(3, 60s));
  const auto after = seen->last();
  EXPECT_EQ(after.error, "Can't reach SoundCloud; check the internet connection");
  // The failed refresh leaves the list from before in place, not the pages it had read.
  EXPECT_EQ(after.tracks, before.tracks);  // the earlier list, not a partial one
  EXPECT_EQ(after.likedIds, before.likedIds);
}

}  // namespace
}  // namespace tolvena::testing
