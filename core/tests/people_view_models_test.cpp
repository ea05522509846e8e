// People, following, search by kind and opened links against an HTTPS
// server playing the service.
#include <gtest/gtest.h>

#include <thread>

#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/viewmodel/following.hpp"
#include "tolvena/core/viewmodel/link.hpp"
#include "tolvena/core/viewmodel/person.hpp"
#include "tolvena/core/viewmodel/search.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// Turns an absent next link into JSON null, so the last page of a list carries "next_href": null.
json::value next_or_null(const std::optional<std::string>& next) {
  return next ? json::value(*next) : json::value(nullptr);
}

// Builds a page in the linked-partitioning shape. Leaving `next` out makes it the last page.
std::string page_of(json::array collection, std::optional<std::string> next = std::nullopt) {
  return dump(
      json::object{{"collection", std::move(collection)}, {"next_href", next_or_null(next)}});
}

// A person in the full shape, as "/users/{id}" and lists of people give them.
json::object person(std::uint64_t id) {
  // Adds a description that has a newline and a link to the sample profile, so the test can check
  // the description comes through unchanged.
  auto u = samples::me(id);
  u["description"] = "Beats from Lagos.\nBookings: https://example.com/book";
  return u;
}

// Every test runs signed in. "/me" is routed to answer as user 7 before sign_in is called.
class PeopleTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    server.on("GET", "/me",
              [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
    sign_in();
  }

  // Polls the snapshot every 10ms, up to 500 times (about five seconds), until `done` holds. It
  // returns the last snapshot either way, so the caller's assertions report a timeout as wrong
  // values.
  template <class VM, class Done>
  auto settled(const std::shared_ptr<VM>& vm, Done done) {
    for (int i = 0; i < 500 && !done(vm->snapshot()); ++i) std::this_thread::sleep_for(10ms);
    return vm->snapshot();
  }
};

// Ids in list order, so whole lists compare with one EXPECT_EQ.
std::vector<std::uint64_t> user_ids(const UserList& users) {
  std::vector<std::uint64_t> out;
  for (const auto& u : users) out.push_back(u.id);
  return out;
}

std::vector<std::uint64_t> track_ids(const TrackList& tracks) {
  std::vector<std::uint64_t> out;
  for (const auto& t : tracks) out.push_back(t.id);
  return out;
}

TEST_F(PeopleTest, APersonsPageLoadsTheProfileAndEachListAndAFailedListSaysSo) {
  server.on("GET", "/users/42",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(person(42))); });
  server.on("GET", "/users/42/tracks", [&](const RecordedRequest& r) {
    // A request without an offset gets the first page: tracks 1 and 2, plus a next link with a
    // percent-encoded offset. Any request with an offset gets the last page, which holds only
    // track 3.
    if (r.params()["offset"].empty()) {
      return ScriptedResponse::json(page_of(
          {samples::track(1), samples::track(2)},
          server.origin() + "/users/42/tracks?offset=2025-01-01T00%3A00%3A00.000Z%2Ctracks%2C"
                            "00000000000000000002&limit=50&linked_partitioning=1"));
    }
    return ScriptedResponse::json(page_of({samples::track(3)}));
  });
  // Only the playlists list fails. The test expects that failure on morePlaylists.error, while the
  // page-wide error stays empty.
  server.on("GET", "/users/42/playlists_without_albums",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 500); });
  // The reposts page mixes a track repost (8) and a playlist repost (9). Only the track repost is
  // expected in s.reposts.
  server.on("GET", "/stream/users/42/reposts", [](const RecordedRequest&) {
    return ScriptedResponse::json(page_of(
        {samples::stream_item("track-repost", 8), samples::stream_item("playlist-repost", 9)}));
  });
  auto vm = core->person_view_model(42);
  vm->dispatch(person_cmd::refresh{});
  auto s = settled(vm, [](const PersonState& st) { return st.user && !st.loading; });
  ASSERT_TRUE(s.user);
  EXPECT_EQ(s.user->id, 42u);
  EXPECT_EQ(s.user->description, "Beats from Lagos.\nBookings: https://example.com/book");
  // The expected count repeats the sample's formula: for id 42, 1200 + 42 % 977 = 1242.
  EXPECT_EQ(s.user->followersCount, 1200u + 42 % 977);
  EXPECT_EQ(s.user->trackCount, 3u);
  EXPECT_EQ(s.user->city, "");
  EXPECT_EQ(track_ids(s.tracks), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(track_ids(s.reposts), (std::vector<std::uint64_t>{8}));  // playlists left out
  EXPECT_TRUE(s.playlists.empty());
  EXPECT_EQ(s.morePlaylists.error, "SoundCloud ran into a problem; try again in a moment");
  EXPECT_EQ(s.error, std::nullopt);
  // The first page request must ask for linked partitioning, or no next link would come back.
  EXPECT_EQ(server.requests("/users/42/tracks").at(0).params()["linked_partitioning"], "1");

  // Loading more follows the saved next link. The offset arrives decoded, with %3A as ':' and %2C
  // as ','.
  vm->dispatch(person_cmd::loadMore{PersonList::tracks});
  s = settled(vm, [](const PersonState& st) { return st.tracks.size() == 3; });
  EXPECT_EQ(track_ids(s.tracks), (std::vector<std::uint64_t>{1, 2, 3}));
  // The second page had a null next_href, so there is nothing more to load.
  EXPECT_EQ(s.moreTracks.next, std::nullopt);
  EXPECT_EQ(server.requests("/users/42/tracks").at(1).params()["offset"],
            "2025-01-01T00:00:00.000Z,tracks,00000000000000000002");

  // Someone who is not there: the page says so and lists nothing.
  auto gone = core->person_view_model(43);
  // The 404 route is in place before the refresh is dispatched.
  server.on("GET", "/users/43",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 404); });
  gone->dispatch(person_cmd::refresh{});
  // The wait is on the error, because for a missing person no user ever arrives.
  auto g = settled(gone, [](const PersonState& st) { return st.error.has_value(); });
  EXPECT_FALSE(g.user);
  EXPECT_TRUE(g.error.has_value());
}

TEST_F(PeopleTest, FollowingShowsAtOnceAndARefusalPutsItBackNamingThePerson) {
  // The ids list names 11, 12 and 13, but the full list has only 11 and 12. So followedIds can
  // hold someone who is not shown, and 13 counts as followed.
  server.on("GET", "/me/followings/ids", [](const RecordedRequest&) {
    return ScriptedResponse::json(page_of({11, 12, 13}));
  });
  server.on("GET", "/me/followings", [](const RecordedRequest&) {
    return ScriptedResponse::json(page_of({person(11), person(12)}));
  });
  // Following 20 succeeds (201) and following 21 is refused (403). Unfollowing 12 fails (500), and
  // the test expects that failure handled as a refusal too.
  server.on("PUT", "/me/followings/20",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 201); });
  server.on("PUT", "/me/followings/21", [](const RecordedRequest&) {
    return ScriptedResponse::json("{\"error\":\"x\"}", 403);
  });
  server.on("DELETE", "/me/followings/12",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 500); });
  auto vm = core->following_view_model();
  vm->dispatch(following_cmd::refresh{});
  auto s = settled(vm, [](const FollowingState& st) { return !st.loading && !st.users.empty(); });
  EXPECT_EQ(user_ids(s.users), (std::vector<std::uint64_t>{11, 12}));
  EXPECT_EQ(*s.followedIds, (std::vector<std::uint64_t>{11, 12, 13}));

  // Capture starts before the refused follow, so the refusal's log line is counted.
  LogCapture log;
  UserInfo twenty{.id = 20, .username = "Twenty"};
  vm->dispatch(following_cmd::follow{twenty, true});
  // Read straight after dispatch with no wait: the follow shows at the front of the list before
  // the server has answered.
  EXPECT_EQ(user_ids(vm->snapshot().users), (std::vector<std::uint64_t>{20, 11, 12}));  // at once
  ASSERT_TRUE(wait_until([&] { return server.requests("/me/followings/20").size() == 1; }));
  const auto put = server.requests("/me/followings/20").at(0);
  EXPECT_EQ(put.method, "PUT");
  // The signed-in token is sent in the OAuth-style Authorization header.
  EXPECT_EQ(put.header("Authorization"), "OAuth 2-token");

  // A name with quotes in it shows that the message puts quotes around the name and leaves the
  // inner quotes as they are.
  vm->dispatch(following_cmd::follow{UserInfo{.id = 21, .username = "Ann \"A\""}, true});
  // refusal.seq goes up by one for each refusal. Waiting for 1 waits for this first refusal.
  s = settled(vm, [](const FollowingState& st) { return st.refusal.seq == 1; });
  EXPECT_EQ(s.refusal.message, "Couldn't follow \"Ann \"A\"\": SoundCloud doesn't allow it");
  // After the refusal, 21 is gone from users and from followedIds, which puts the list back as it
  // stood.
  EXPECT_EQ(user_ids(s.users), (std::vector<std::uint64_t>{20, 11, 12}));
  EXPECT_EQ(std::count(s.followedIds.begin(), s.followedIds.end(), 21u), 0);
  // The log line names the user id, the HTTP status and the response body.
  EXPECT_EQ(log.count("follow user 21 returned 403 Forbidden: {\"error\":\"x\"}"), 1u);

  // An unfollow the service refuses comes back where it stood.
  vm->dispatch(following_cmd::follow{UserInfo{.id = 12, .username = "Twelve"}, false});
  // The failed unfollow is the second refusal. 12 comes back in the list and in followedIds.
  s = settled(vm, [](const FollowingState& st) { return st.refusal.seq == 2; });
  EXPECT_EQ(user_ids(s.users), (std::vector<std::uint64_t>{20, 11, 12}));
  EXPECT_EQ(std::count(s.followedIds.begin(), s.followedIds.end(), 12u), 1);

  // Asking for what already holds writes nothing.
  vm->dispatch(following_cmd::follow{UserInfo{.id = 13}, true});
  // There is no state change to wait for, so a fixed sleep gives any stray PUT time to reach the
  // server.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(server.requests("/me/followings/13").empty());
}

TEST_F(PeopleTest, EachKindOfSearchIsAskedForOncePerQuery) {
  // Each search route mixes in an item of another kind. The tests expect only matching items kept:
  // tracks {1} and people {2, 3}.
  server.on("GET", "/search/tracks", [](const RecordedRequest&) {
    return ScriptedResponse::json(page_of({samples::track(1), person(2)}));
  });
  server.on("GET", "/search/users", [](const RecordedRequest&) {
    return ScriptedResponse::json(page_of({person(2), samples::track(1), person(3)}));
  });
  server.on("GET", "/search/playlists_without_albums", [](const RecordedRequest&) {
    return ScriptedResponse::json(page_of({samples::compact_playlist(5)}));
  });
  auto vm = core->search_view_model();
  vm->dispatch(search_cmd::setKind{SearchKind::people});
  vm->dispatch(search_cmd::setQuery{"neon"});
  vm->dispatch(search_cmd::submit{});
  // Chosen while the people load: searched for the same query right after.
  vm->dispatch(search_cmd::setKind{SearchKind::playlists});
  auto s = settled(vm, [](const SearchState& st) { return !st.loading && !st.playlists.empty(); });
  EXPECT_EQ(user_ids(s.people), (std::vector<std::uint64_t>{2, 3}));
  ASSERT_EQ(s.playlists.size(), 1u);
  EXPECT_EQ(s.playlists[0].id, 5u);
  // The artist name must arrive byte for byte, non-ASCII characters included.
  EXPECT_EQ(s.playlists[0].artist, "Artist \u2018900005\u2019 \xF0\x9F\x8E\xA7");
  EXPECT_EQ(s.submitted, "neon");
  // Tracks were never the chosen kind, so no track search ran and results are empty.
  EXPECT_TRUE(s.results.empty());

  vm->dispatch(search_cmd::setKind{SearchKind::people});  // found already: no request
  // Tracks have not been searched for "neon" yet, so choosing them starts a search.
  vm->dispatch(search_cmd::setKind{SearchKind::tracks});
  s = settled(vm, [](const SearchState& st) { return !st.loading && !st.results.empty(); });
  EXPECT_EQ(track_ids(s.results), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(server.requests("/search/users").size(), 1u);
  EXPECT_EQ(server.requests("/search/playlists_without_albums").size(), 1u);
  EXPECT_EQ(server.requests("/search/tracks").at(0).params()["q"], "neon");

  // A new query: the other kinds' results are for the old one and go.
  vm->dispatch(search_cmd::setQuery{"dusk"});
  vm->dispatch(search_cmd::submit{});
  s = settled(vm, [](const SearchState& st) { return !st.loading && st.submitted == "dusk"; });
  EXPECT_TRUE(s.people.empty());
  // People are searched again because their old results were for "neon". This makes the second
  // users request, with q=dusk.
  vm->dispatch(search_cmd::setKind{SearchKind::people});
  s = settled(vm, [](const SearchState& st) { return !st.loading && !st.people.empty(); });
  EXPECT_EQ(server.requests("/search/users").size(), 2u);
  EXPECT_EQ(server.requests("/search/users").at(1).params()["q"], "dusk");
}

TEST_F(PeopleTest, ALinkOpensWhatItNamesOrSaysWhyNot) {
  auto track = samples::track(5);
  track["duration"] = 200'000;
  // Each route matches the whole url parameter exactly. Anything else gets 404, which the view
  // model reports as nothing found.
  server.on("GET", "/resolve", [&](const RecordedRequest& r) {
    const auto url = r.params()["url"];
    if (url == server.origin() + "/ann/night") return ScriptedResponse::json(dump(track));
    if (url == server.origin() + "/ann/sets/late")
      return ScriptedResponse::json(dump(samples::playlist(6, 1, 2)));
    if (url == server.origin() + "/ann") return ScriptedResponse::json(dump(person(42)));
    return ScriptedResponse::json("{}", 404);
  });
  auto vm = core->link_view_model();
  // Records seq before dispatching and waits until it rises. Each open then waits for its own
  // answer, even when that answer looks like the one before.
  auto open = [&](std::string text) {
    const auto seq = vm->snapshot().seq;
    vm->dispatch(link_cmd::open{std::move(text)});
    return settled(vm, [&](const LinkState& s) { return s.seq > seq; });
  };

  // Resolve matched the bare "/ann/night", so the query and fragment are stripped before sending.
  // #t=1:05 gives 65s = 65000ms, and in=ann/sets/late gives playlist 6.
  auto s = open(server.origin() + "/ann/night?in=ann/sets/late#t=1:05");
  ASSERT_TRUE(s.opened) << s.error.value_or("");
  const auto& played = std::get<link_target::track>(*s.opened);
  EXPECT_EQ(played.info.id, 5u);
  EXPECT_EQ(played.startMs, 65'000u);
  ASSERT_TRUE(played.in);
  EXPECT_EQ(played.in->id, 6u);

  // The route is exactly origin + "/ann", so the trailing slash must be dropped before resolving.
  s = open(server.origin() + "/ann/");
  EXPECT_EQ(std::get<link_target::person>(*s.opened).user.id, 42u);
  s = open(server.origin() + "/ann/sets/late");
  EXPECT_EQ(std::get<link_target::playlist>(*s.opened).info.id, 6u);

  s = open(server.origin() + "/nobody/here");
  EXPECT_FALSE(s.opened);
  EXPECT_EQ(s.error, "Nothing was found at this link.");

  // Count the resolve requests now, to prove the foreign link sends none.
  const auto asked = server.requests("/resolve").size();
  s = open("https://example.com/ann/night");
  EXPECT_EQ(s.error, "Tolvena opens SoundCloud links only, not links to example.com.");
  EXPECT_EQ(server.requests("/resolve").size(), asked);  // never sent

  // A start past the track's end starts at its beginning.
  s = open(server.origin() + "/ann/night#t=4:00");
  // 4:00 is 240000ms, beyond the 200000ms duration, so playback starts at 0.
  EXPECT_EQ(std::get<link_target::track>(*s.opened).startMs, 0u);
}

}  // namespace
}  // namespace tolvena::testing
