// The list view models against an HTTPS server playing the service: the
// sequence of states each publishes on its main paths and failures.
#include <gtest/gtest.h>

#include "recording_observer.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/viewmodel/library.hpp"
#include "tolvena/core/viewmodel/relations.hpp"
#include "tolvena/core/viewmodel/search.hpp"
#include "tolvena/core/viewmodel/stream.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint64_t> ids_of(const TrackList& tracks) {
  std::vector<std::uint64_t> out;
  for (const auto& t : tracks) out.push_back(t.id);
  return out;
}

std::vector<std::uint64_t> sorted(const IdSet& ids) {
  std::vector<std::uint64_t> out(ids.begin(), ids.end());
  std::sort(out.begin(), out.end());
  return out;
}

std::string stream_page(const std::vector<std::pair<const char*, std::uint64_t>>& items,
                        std::optional<std::string> next = std::nullopt) {
  boost::json::array collection;
  for (const auto& [type, id] : items) collection.push_back(samples::stream_item(type, id));
  return dump(boost::json::object{
      {"collection", collection},
      {"next_href", next ? boost::json::value(*next) : boost::json::value(nullptr)}});
}

class ListViewModelsTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    server.on("GET", "/me",
              [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  }

  template <class VM>
  auto observe(const std::shared_ptr<VM>& vm) {
    auto observer = std::make_shared<RecordingObserver<typename VM::StateType>>();
    vm->subscribe(observer);
    return observer;
  }
};

TEST_F(ListViewModelsTest, StreamRefreshPublishesLoadingThenTracks) {
  sign_in();
  server.on("GET", "/stream", [](const RecordedRequest&) {
    return ScriptedResponse::json(
        stream_page({{"track", 1}, {"playlist", 2}, {"track-repost", 3}}));
  });
  auto vm = core->stream_view_model();
  auto seen = observe(vm);
  vm->dispatch(stream_cmd::refresh{});
  vm->dispatch(stream_cmd::refresh{});  // absorbed: no second task, no publication
  ASSERT_TRUE(seen->wait_for(3));
  std::this_thread::sleep_for(50ms);
  const auto states = seen->states();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_FALSE(states[0].loading);
  EXPECT_TRUE(states[1].loading);
  EXPECT_FALSE(states[2].loading);
  EXPECT_EQ(ids_of(states[2].tracks), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(states[2].error, std::nullopt);
  EXPECT_EQ(server.requests("/stream").size(), 1u);

  // A failure keeps the tracks and shows the error; the next refresh clears it at once.
  server.on("GET", "/stream",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 500); });
  LogCapture log;
  vm->dispatch(stream_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(5));
  auto failed = seen->last();
  EXPECT_EQ(failed.error, "SoundCloud ran into a problem; try again in a moment");
  EXPECT_EQ(ids_of(failed.tracks), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(log.starting_with("stream refresh failed: get_my_stream: http error").size(), 1u);
  vm->dispatch(stream_cmd::refresh{});
  EXPECT_EQ(seen->states()[5].error, std::nullopt);
  EXPECT_TRUE(seen->states()[5].loading);
}

TEST_F(ListViewModelsTest, TheStreamGrowsPageByPageAndARefreshStartsAgain) {
  sign_in();
  // Page n holds tracks 10n+1 and 10n+2; there are three. The second fails
  // once, then answers.
  std::atomic<int> failures_left = 1;
  server.on("GET", "/stream", [&](const RecordedRequest& r) {
    const auto offset = r.params()["offset"];
    const int n = offset == "0" ? 0 : std::stoi(offset);
    if (n == 1 && failures_left-- > 0) return ScriptedResponse::json("{}", 503);
    std::optional<std::string> next;
    if (n < 2) next = server.origin() + "/stream?offset=" + std::to_string(n + 1) + "&limit=50";
    const auto a = static_cast<std::uint64_t>(10 * n + 1);
    return ScriptedResponse::json(stream_page({{"track", a}, {"track", a + 1}}, next));
  });
  auto vm = core->stream_view_model();
  auto seen = observe(vm);
  auto settled = [&](auto done) {
    for (int i = 0; i < 200 && !done(vm->snapshot()); ++i) std::this_thread::sleep_for(10ms);
    return vm->snapshot();
  };
  using Ids = std::vector<std::uint64_t>;
  vm->dispatch(stream_cmd::loadMore{});  // nothing listed, nothing to grow
  vm->dispatch(stream_cmd::refresh{});
  auto s = settled([](const StreamState& st) { return !st.loading && !st.tracks.empty(); });
  EXPECT_EQ(ids_of(s.tracks), (Ids{1, 2}));
  ASSERT_TRUE(s.more.next);

  // The failed page keeps the list and says so; asking again gets it.
  vm->dispatch(stream_cmd::loadMore{});
  vm->dispatch(stream_cmd::loadMore{});  // one next page at a time
  s = settled([](const StreamState& st) { return !st.more.loading; });
  EXPECT_EQ(ids_of(s.tracks), (Ids{1, 2}));
  EXPECT_EQ(s.more.error, "SoundCloud is busy right now; try again in a moment");
  vm->dispatch(stream_cmd::loadMore{});
  s = settled([](const StreamState& st) { return st.tracks.size() == 4 && !st.more.loading; });
  EXPECT_EQ(ids_of(s.tracks), (Ids{1, 2, 11, 12}));
  EXPECT_EQ(s.more.error, std::nullopt);
  vm->dispatch(stream_cmd::loadMore{});
  s = settled([](const StreamState& st) { return st.tracks.size() == 6 && !st.more.loading; });
  EXPECT_EQ(ids_of(s.tracks), (Ids{1, 2, 11, 12, 21, 22}));
  EXPECT_EQ(s.more.next, std::nullopt);  // the end
  const auto requests = server.requests("/stream").size();
  vm->dispatch(stream_cmd::loadMore{});
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server.requests("/stream").size(), requests);
  EXPECT_EQ(server.requests("/stream").back().params()["client_id"], "cid-42");

  // A refresh starts from the first page again.
  vm->dispatch(stream_cmd::refresh{});
  s = settled([](const StreamState& st) { return !st.loading && st.tracks.size() == 2; });
  EXPECT_EQ(ids_of(s.tracks), (Ids{1, 2}));
  EXPECT_TRUE(s.more.next);
  for (const auto& st : seen->states()) EXPECT_FALSE(st.loading && st.more.loading);
}

TEST_F(ListViewModelsTest, ANextPageOfAnOlderListIsDropped) {
  sign_in();
  server.on("GET", "/stream", [&](const RecordedRequest& r) {
    if (r.params()["offset"] == "0") {
      return ScriptedResponse::json(
          stream_page({{"track", 1}}, server.origin() + "/stream?offset=1&limit=50"));
    }
    auto slow = ScriptedResponse::json(stream_page({{"track", 2}}));
    slow.delay = 300ms;
    return slow;
  });
  auto vm = core->stream_view_model();
  auto seen = observe(vm);
  vm->dispatch(stream_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(3));
  vm->dispatch(stream_cmd::loadMore{});
  ASSERT_TRUE(seen->wait_for(4));  // more.loading
  vm->forget();                    // a sign-out while the page travels
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(vm->snapshot(), StreamState{});
}

TEST_F(ListViewModelsTest, ForgettingEmptiesTheListsAndOutlivesARunningFetch) {
  sign_in();
  server.on("GET", "/stream", [](const RecordedRequest&) {
    return ScriptedResponse::json(stream_page({{"track", 1}, {"track", 2}}));
  });
  auto vm = core->stream_view_model();
  auto seen = observe(vm);
  vm->dispatch(stream_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(3));
  ASSERT_EQ(seen->last().tracks.size(), 2u);

  // A sign-out lands while the next fetch is on its way.
  server.on("GET", "/stream", [](const RecordedRequest&) {
    auto answer = ScriptedResponse::json(stream_page({{"track", 3}}));
    answer.delay = 300ms;
    return answer;
  });
  vm->dispatch(stream_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(4));
  vm->forget();
  ASSERT_TRUE(seen->wait_for(5));
  EXPECT_EQ(seen->last(), StreamState{});
  ASSERT_TRUE(wait_until([&] { return server.requests("/stream").size() == 2; }));
  std::this_thread::sleep_for(400ms);  // the late answer has arrived by now
  EXPECT_EQ(vm->snapshot(), StreamState{});
  EXPECT_EQ(seen->states().size(), 5u);  // nothing published for the forgotten fetch
}

TEST_F(ListViewModelsTest, SignedOutRefreshEndsQuietly) {
  auto vm = core->stream_view_model();
  auto seen = observe(vm);
  vm->dispatch(stream_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_EQ(seen->last(), StreamState{});
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ListViewModelsTest, AClientThatCannotBeBuiltShowsAsTheFetchFailure) {
  sign_in();
  server.on("GET", "/", [](const RecordedRequest&) { return ScriptedResponse::json("{}", 503); });
  auto vm = core->library_view_model();
  auto seen = observe(vm);
  vm->dispatch(library_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_FALSE(seen->last().loading);
  EXPECT_EQ(seen->last().error, "SoundCloud is busy right now; try again in a moment");
}

// A service whose certificate does not chain to anything trusted: the
// person reads why, not OpenSSL's words.
TEST_F(ListViewModelsTest, AnUntrustedCertificateSaysSoPlainly) {
  sign_in();
  auto untrusting = environment();
  untrusting.ca_bundle.reset();  // the test server's own authority is not trusted
  core = Core::create(untrusting);
  auto vm = core->library_view_model();
  auto seen = observe(vm);
  vm->dispatch(library_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_EQ(seen->last().error, "Can't reach SoundCloud: its certificate isn't trusted");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ListViewModelsTest, LikesRefreshReadsTheCollectionOnceAndKeepsBothListsOnFailure) {
  sign_in();
  auto failing = std::make_shared<std::atomic<bool>>(false);
  server.on("GET", "/users/7/likes", [failing](const RecordedRequest&) {
    if (*failing) return ScriptedResponse::json("{}", 500);
    return ScriptedResponse::json(likes_page({1, 2}));
  });
  auto vm = core->likes_view_model();
  auto seen = observe(vm);
  vm->dispatch(relation_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_EQ(ids_of(seen->last().tracks), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(sorted(seen->last().likedIds), (std::vector<std::uint64_t>{1, 2}));
  // One paging run feeds both the track list and the id set.
  EXPECT_EQ(server.requests("/users/7/likes").size(), 1u);

  *failing = true;
  vm->dispatch(relation_cmd::refresh{});
  ASSERT_TRUE(seen->wait_for(5));
  const auto after = seen->last();
  EXPECT_EQ(after.error, "SoundCloud ran into a problem; try again in a moment");
  EXPECT_EQ(ids_of(after.tracks), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(sorted(after.likedIds), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(ListViewModelsTest, ToggleIsOptimisticAndUndoneOnFailure) {
  sign_in();
  server.on("PUT", "/users/7/track_likes/42",
            [](const RecordedRequest&) { return ScriptedResponse::json("no", 500); });
  server.on("PUT", "/users/7/track_likes/43",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  auto vm = core->likes_view_model();
  auto seen = observe(vm);
  LogCapture log;

  vm->dispatch(relation_cmd::toggle{42, true, "Neon Pulse"});
  EXPECT_EQ(sorted(seen->last().likedIds), (std::vector<std::uint64_t>{42}));  // at once
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_TRUE(seen->last().likedIds.empty());
  // The refusal names the track by its title, in the person's terms; the
  // service's answer is logged, never shown. The list's own error is for
  // its loads, shown on its screen only.
  EXPECT_EQ(seen->last().refusal,
            (Notice{.seq = 1,
                    .message = "Couldn't like \"Neon Pulse\": SoundCloud ran into a "
                               "problem; try again in a moment"}));
  EXPECT_EQ(seen->last().error, std::nullopt);
  EXPECT_EQ(log.count("like track 42 returned 500 Internal Server Error: no"), 1u);
  EXPECT_EQ(
      log.count("toggle like 42=true failed: like track 42 returned 500 Internal Server Error"),
      1u);

  // A successful toggle publishes once: the optimistic change.
  vm->dispatch(relation_cmd::toggle{43, true});
  ASSERT_TRUE(wait_until([&] { return server.requests("/users/7/track_likes/43").size() == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(seen->count(), 4u);
  EXPECT_EQ(sorted(seen->last().likedIds), (std::vector<std::uint64_t>{43}));
}

TEST_F(ListViewModelsTest, ToggleWhileSignedOutIsUndoneSilently) {
  auto vm = core->reposts_view_model();
  auto seen = observe(vm);
  LogCapture log;
  vm->dispatch(relation_cmd::toggle{42, true});
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_EQ(sorted(seen->states()[1].ids), (std::vector<std::uint64_t>{42}));
  EXPECT_TRUE(seen->last().ids.empty());
  EXPECT_EQ(seen->last().error, std::nullopt);
  EXPECT_EQ(seen->last().refusal, Notice{});
  EXPECT_TRUE(log.starting_with("toggle repost").empty());
}

TEST(MembershipTest, SetUpdateNeverDuplicates) {
  IdSet ids(std::vector<std::uint64_t>{1, 2});
  EXPECT_EQ(sorted(with_membership(ids, 2, true)), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(sorted(with_membership(ids, 3, true)), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(sorted(with_membership(ids, 1, false)), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(sorted(with_membership(ids, 9, false)), (std::vector<std::uint64_t>{1, 2}));
}

TEST(MembershipTest, OthersKeepTheirOrderAndNoChangeIsTheSameSet) {
  IdSet ids(std::vector<std::uint64_t>{5, 3, 9, 1});
  EXPECT_EQ(*with_membership(ids, 9, false), (std::vector<std::uint64_t>{5, 3, 1}));
  EXPECT_EQ(*with_membership(ids, 7, true), (std::vector<std::uint64_t>{5, 3, 9, 1, 7}));
  EXPECT_TRUE(with_membership(ids, 3, true).same(ids));
  EXPECT_TRUE(with_membership(ids, 8, false).same(ids));
}

TEST_F(ListViewModelsTest, SearchResultsArriveUnderAnEditedQuery) {
  sign_in();
  server.on("GET", "/search/tracks", [](const RecordedRequest& r) {
    auto page = dump(boost::json::object{
        {"collection", boost::json::array{samples::track(r.params()["q"].size())}},
        {"next_href", nullptr}});
    ScriptedResponse answer = ScriptedResponse::json(page);
    answer.delay = 300ms;
    return answer;
  });
  auto vm = core->search_view_model();
  auto seen = observe(vm);
  vm->dispatch(search_cmd::submit{});  // blank: nothing
  vm->dispatch(search_cmd::setQuery{"   "});
  vm->dispatch(search_cmd::submit{});  // only spaces: nothing
  EXPECT_EQ(seen->count(), 2u);

  vm->dispatch(search_cmd::setQuery{"  ab  "});
  vm->dispatch(search_cmd::submit{});
  vm->dispatch(search_cmd::setQuery{"xyz"});
  vm->dispatch(search_cmd::submit{});  // ignored while the first runs
  vm->dispatch(search_cmd::clear{});   // empties at once; the running search still lands
  ASSERT_TRUE(seen->wait_for(7));
  const auto last = seen->last();
  EXPECT_EQ(last.query, "xyz");
  EXPECT_EQ(ids_of(last.results), (std::vector<std::uint64_t>{6}));  // "  ab  " has six characters
  EXPECT_EQ(server.requests("/search/tracks").size(), 1u);
  EXPECT_EQ(server.requests("/search/tracks").at(0).params()["q"], "  ab  ");
}

TEST_F(ListViewModelsTest, SearchResultsGrowWithTheirOwnQuery) {
  sign_in();
  server.on("GET", "/search/tracks", [&](const RecordedRequest& r) {
    const bool first = r.params()["offset"] == "0";
    std::optional<std::string> next;
    if (first) next = server.origin() + "/search/tracks?q=" + r.params()["q"] + "&offset=50";
    auto page = dump(boost::json::object{
        {"collection", boost::json::array{samples::track(first ? 1 : 2)}},
        {"next_href", next ? boost::json::value(*next) : boost::json::value(nullptr)}});
    return ScriptedResponse::json(page);
  });
  auto vm = core->search_view_model();
  auto settled = [&](auto done) {
    for (int i = 0; i < 200 && !done(vm->snapshot()); ++i) std::this_thread::sleep_for(10ms);
    return vm->snapshot();
  };
  vm->dispatch(search_cmd::setQuery{"dub"});
  vm->dispatch(search_cmd::submit{});
  settled([](const SearchState& s) { return !s.loading && !s.results.empty(); });
  vm->dispatch(search_cmd::setQuery{"dubstep"});  // typed, not searched yet
  vm->dispatch(search_cmd::loadMore{});
  auto s = settled([](const SearchState& st) { return st.results.size() == 2; });
  EXPECT_EQ(ids_of(s.results), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(s.more.next, std::nullopt);
  const auto requests = server.requests("/search/tracks");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].params()["q"], "dub");
  EXPECT_EQ(requests[1].params()["offset"], "50");

  // Clearing forgets where the results stood.
  vm->dispatch(search_cmd::clear{});
  EXPECT_EQ(vm->snapshot().more, MorePages{});
}

TEST_F(ListViewModelsTest, LibraryAndPlaylists) {
  sign_in();
  server.on("GET", "/me/library/all", [](const RecordedRequest&) {
    boost::json::array collection{
        boost::json::object{
            {"system_playlist", {{"urn", "soundcloud:system-playlists:w"}, {"title", "Weekly"}}}},
        boost::json::object{{"other", 1}}};
    return ScriptedResponse::json(dump(boost::json::object{{"collection", collection}}));
  });
  server.on("GET", "/playlists/5", [](const RecordedRequest&) {
    return ScriptedResponse::json("{\"id\":5,\"tracks\":[]}");
  });
  auto library = core->library_view_model();
  auto lib_seen = observe(library);
  library->dispatch(library_cmd::refresh{});
  ASSERT_TRUE(lib_seen->wait_for(3));
  ASSERT_EQ(lib_seen->last().system.size(), 1u);
  EXPECT_EQ(lib_seen->last().system[0].title, "Weekly");
  EXPECT_TRUE(lib_seen->last().user.empty());
  EXPECT_EQ(lib_seen->last().error, std::nullopt);

  auto playlist = core->playlist_view_model(playlist_key::user{5});
  auto pl_seen = observe(playlist);
  playlist->dispatch(playlist_cmd::refresh{});
  ASSERT_TRUE(pl_seen->wait_for(3));
  EXPECT_TRUE(pl_seen->last().tracks.empty());
  EXPECT_EQ(pl_seen->last().error, std::nullopt);
  EXPECT_TRUE(server.requests("/tracks").empty());
  EXPECT_EQ(core->playlist_view_model(playlist_key::system{"soundcloud:system-playlists:w"})->key(),
            PlaylistKey(playlist_key::system{"soundcloud:system-playlists:w"}));
}

}  // namespace
}  // namespace tolvena::testing
