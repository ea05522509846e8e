// The service client's reads against an HTTPS server playing the service:
// the exact requests, the paging rules and the failure texts.
#include <gtest/gtest.h>

#include <numeric>

#include "next_page.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

class SoundCloudReadsTest : public SignedInFixture {
 protected:
  // Builds a next_href on the test server for user 7's likes, with the cursor pasted in verbatim,
  // so a caller that wants a service-style cursor passes it already percent-encoded.
  std::string next(const std::string& cursor) {
    return server.origin() + "/users/7/likes?offset=" + cursor + "&limit=200";
  }
};

// The first page holds likes 1 and 2 and points on with an encoded cursor; the second holds only 3
// and a null next_href, so paging should end after exactly two requests.
TEST_F(SoundCloudReadsTest, LikesFollowCursorsAcrossPages) {
  server.on("GET", "/users/7/likes", [this](const RecordedRequest& r) {
    auto offset = r.params()["offset"];
    // The client's first request carries no offset, so an empty one marks page one.
    if (offset.empty())
      return ScriptedResponse::json(likes_page({1, 2}, next("2025-01-01T00%3A00%3A00.000Z%2C123")));
    return ScriptedResponse::json(likes_page({3}));  // a sparse last page
  });
  LogCapture log;
  // run blocks the test thread until the coroutine has finished on the core's workers, so
  // everything below sees the settled server log.
  auto liked = run(*core, client->liked_tracks());
  // On failure the whole error chain is printed, which names the page and the HTTP cause.
  ASSERT_TRUE(liked) << liked.error().chain();
  const auto& tracks = liked->tracks;
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[2].id, 3u);
  // The artist is the username of the track's user object in the sample.
  EXPECT_EQ(tracks[0].artist, samples::track(1).at("user").at("username").as_string());
  EXPECT_EQ(liked->ids, (std::vector<std::uint64_t>{1, 2, 3}));

  const auto pages = server.requests("/users/7/likes");
  ASSERT_EQ(pages.size(), 2u);
  // Page one sends only limit and client_id, with no offset at all.
  EXPECT_EQ(pages[0].params(),
            (std::map<std::string, std::string>{{"limit", "200"}, {"client_id", "cid-42"}}));
  // params() holds the decoded query, so the encoded colons and comma in the href reached the
  // server as the original cursor text.
  EXPECT_EQ(pages[1].params()["offset"], "2025-01-01T00:00:00.000Z,123");  // the cursor as given
  EXPECT_EQ(pages[1].params()["client_id"], "cid-42");
  EXPECT_EQ(pages[1].header("Authorization"), "OAuth 2-token");
  // The likes path needs the user id, which the client fetched once from /me during this read,
  // since SetUp cleared the log after building the client.
  EXPECT_EQ(server.requests("/me").size(), 1u);
  EXPECT_EQ(log.count("fetch_all_likes: 3 items across 2 page(s)"), 1u);

  // The id is cached: a second read needs no second "/me".
  EXPECT_EQ(run(*core, client->liked_tracks()).value().ids, liked->ids);
  EXPECT_EQ(server.requests("/me").size(), 1u);
}

// Every page carries one like and a next_href, so only the page cap ends paging: 50 pages give 50
// tracks from 50 requests and one bail-out log line.
TEST_F(SoundCloudReadsTest, LikesStopAfterFiftyPages) {
  server.on("GET", "/users/7/likes", [this](const RecordedRequest&) {
    return ScriptedResponse::json(likes_page({1}, next("more")));
  });
  LogCapture log;
  auto liked = run(*core, client->liked_tracks());
  ASSERT_TRUE(liked);
  EXPECT_EQ(liked->tracks.size(), 50u);
  EXPECT_EQ(server.requests("/users/7/likes").size(), 50u);
  EXPECT_EQ(log.count("fetch_all_likes: bailing after 50 pages"), 1u);
}

TEST_F(SoundCloudReadsTest, EmptyPagesWithANextHrefDoNotEndPagingOrCountAsPages) {
  // Page n (offset n) holds like n, except every third page, which is empty:
  // 50 likes take 74 pages.
  server.on("GET", "/users/7/likes", [this](const RecordedRequest& r) {
    const auto offset = r.params()["offset"];
    // The offset is the page number written by next, so the first request, which has none, is page
    // 0.
    const int n = offset.empty() ? 0 : std::stoi(offset);
    const auto more = next(std::to_string(n + 1));
    // Pages 2, 5, ..., 71 are empty, 24 of offsets 0..73, leaving 50 that carry a like; each still
    // points on, so paging continues past them.
    if (n % 3 == 2) return ScriptedResponse::json(likes_page({}, more));
    return ScriptedResponse::json(likes_page({static_cast<std::uint64_t>(n + 1)}, more));
  });
  LogCapture log;
  auto liked = run(*core, client->liked_tracks());
  ASSERT_TRUE(liked) << liked.error().chain();
  EXPECT_EQ(liked->ids.size(), 50u);
  EXPECT_EQ(liked->ids.back(), 74u);  // page 73, the 50th that carried a like
  EXPECT_EQ(server.requests("/users/7/likes").size(), 74u);
  EXPECT_EQ(log.count("fetch_all_likes: bailing after 50 pages"), 1u);

  // A service that only ever answers empty pages still ends.
  server.clear_requests();
  server.on("GET", "/users/7/likes", [this](const RecordedRequest&) {
    return ScriptedResponse::json(likes_page({}, next("more")));
  });
  auto none = run(*core, client->liked_tracks());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->tracks.empty());
  // With no page ever carrying a like, reading still stops, here after 50 requests, and succeeds
  // with no tracks.
  EXPECT_EQ(server.requests("/users/7/likes").size(), 50u);
}

TEST_F(SoundCloudReadsTest, LikesStopAtAForeignNextHref) {
  const std::vector<std::string> hrefs = {"https://elsewhere.example/users/7/likes?offset=x",
                                          server.origin() + ".evil.example/users/7/likes", "short"};
  for (const auto& href : hrefs) {
    // Each href gets a fresh request log, so every pass counts only its own requests.
    server.clear_requests();
    // The href is captured by value, because the handler outlives this loop iteration's reference.
    server.on("GET", "/users/7/likes", [href](const RecordedRequest&) {
      return ScriptedResponse::json(likes_page({1, 2}, href));
    });
    LogCapture log;
    auto liked = run(*core, client->liked_tracks());
    ASSERT_TRUE(liked);
    EXPECT_EQ(liked->tracks.size(), 2u);  // what was read is kept
    EXPECT_EQ(server.requests("/users/7/likes").size(), 1u) << href;
    // The rejected href is logged verbatim, once per read.
    EXPECT_EQ(log.count("next_href not under api-v2 base: " + href), 1u);
  }
}

TEST_F(SoundCloudReadsTest, LikesSkipUnreadableElementsButFailOnBrokenPages) {
  server.on("GET", "/users/7/likes", [](const RecordedRequest&) {
    // Like 5 lacks created_at and the bare {"kind":"like"} lacks everything, so both are
    // unreadable elements that must be skipped rather than fail the page.
    auto missing_created = samples::track_like(5);
    missing_created.erase("created_at");
    boost::json::array collection{samples::track_like(4), missing_created,
                                  boost::json::object{{"kind", "like"}}, samples::playlist_like(9)};
    return ScriptedResponse::json(
        dump(boost::json::object{{"collection", collection}, {"next_href", nullptr}}));
  });
  LogCapture log;
  auto liked = run(*core, client->liked_tracks());
  ASSERT_TRUE(liked);
  EXPECT_EQ(liked->ids, (std::vector<std::uint64_t>{4}));  // the playlist like is not a track
  // Two items means the like of track 4 and the playlist like are counted, while the two
  // unreadable elements are not.
  EXPECT_EQ(log.count("fetch_all_likes: 2 items across 1 page(s)"), 1u);

  // Each row pairs a whole-page answer with the prefix its error chain must start with.
  struct Row {
    ScriptedResponse answer;
    std::string error;
  };
  // A server error names the page number and status; an HTML page, an empty body and a cut-off
  // array all fail in parsing instead.
  const Row rows[] = {
      {ScriptedResponse::json("{}", 500),
       "user likes page 1: http error: status code 500 Internal Server Error"},
      {ScriptedResponse::text("<html>maintenance</html>", "text/html"),
       "parsing /likes response: "},
      {ScriptedResponse::json(""), "parsing /likes response: "},
      {ScriptedResponse::json("{\"collection\": [", 200), "parsing /likes response: "},
  };
  for (const auto& row : rows) {
    server.on("GET", "/users/7/likes",
              [answer = row.answer](const RecordedRequest&) { return answer; });
    auto failed = run(*core, client->liked_tracks());
    ASSERT_FALSE(failed);
    // Only the prefix is compared, because the parser's own detail follows it.
    EXPECT_TRUE(failed.error().chain().starts_with(row.error)) << failed.error().chain();
  }
}

// Page one succeeds with likes 1 and 2 but page two answers 401, so the whole read must fail and
// name page 2 rather than return the two likes.
TEST_F(SoundCloudReadsTest, AFailingLaterPageReturnsNothingPartial) {
  server.on("GET", "/users/7/likes", [this](const RecordedRequest& r) {
    if (r.params()["offset"].empty()) return ScriptedResponse::json(likes_page({1, 2}, next("c")));
    return ScriptedResponse::json("{}", 401);
  });
  auto liked = run(*core, client->liked_tracks());
  ASSERT_FALSE(liked);
  EXPECT_EQ(liked.error().chain(), "user likes page 2: http error: status code 401 Unauthorized");
}

TEST_F(SoundCloudReadsTest, TheParsedPageDecidesWhereAHeadStartWasWrong) {
  // The raw text's last "next_href" belongs to an element, not the page: the
  // early request it starts is dropped and the page's own next one follows.
  server.on("GET", "/users/7/likes", [this](const RecordedRequest& r) {
    const auto offset = r.params()["offset"];
    // Had the decoy request's answer been used, 99 would appear among the ids; the expected 1, 2,
    // 3 show it was dropped.
    if (offset == "decoy") return ScriptedResponse::json(likes_page({99}));
    // Any other offset, here "real", is the page's own next page and yields like 3.
    if (!offset.empty()) return ScriptedResponse::json(likes_page({3}));
    // This like carries a next_href of its own, pointing at the decoy offset.
    auto decoy = samples::track_like(2);
    decoy["next_href"] = next("decoy");
    // The object keeps insertion order when dumped, so the page's next_href is written before the
    // collection and the decoy's is the last next_href in the text.
    boost::json::object page{{"next_href", next("real")},
                             {"collection", boost::json::array{samples::track_like(1), decoy}}};
    return ScriptedResponse::json(dump(page));
  });
  auto liked = run(*core, client->liked_tracks());
  ASSERT_TRUE(liked) << liked.error().chain();
  EXPECT_EQ(liked->ids, (std::vector<std::uint64_t>{1, 2, 3}));
}

// guess_next_page_path reads the raw body text without parsing it and returns a path only for a
// plain next_href string on the base host; anything else yields no guess.
TEST(NextPageGuessTest, TakesOnlyAPlainHrefOnTheApiHost) {
  const std::string base = "https://api.example";
  struct Row {
    const char* body;
    // An empty path means no guess, leaving the decision to the parsed page.
    std::optional<std::string> path;
  };
  const Row rows[] = {
      {R"({"collection":[],"next_href":"https://api.example/users/7/likes?offset=x"})",
       "/users/7/likes?offset=x"},
      {R"({"collection":[], "next_href" :  "https://api.example/a"})", "/a"},
      {R"({"collection":[],"next_href":null})", std::nullopt},
      {R"({"collection":[]})", std::nullopt},
      // Escapes are left to the parser.
      {R"({"next_href":"https:\/\/api.example\/a"})", std::nullopt},
      {R"({"next_href":"https://api.example/a?x=1\u0026y=2"})", std::nullopt},
      {R"({"next_href":"https://api.example.evil/a"})", std::nullopt},
      {R"({"next_href":"https://elsewhere/a"})", std::nullopt},
      {R"({"next_href":"https://api.example/a)", std::nullopt},  // cut short
      {R"({"next_href")", std::nullopt},
  };
  for (const auto& row : rows) {
    // Each row's body is printed on mismatch, so a failing case is easy to find.
    EXPECT_EQ(guess_next_page_path(row.body, base), row.path) << row.body;
  }
}

TEST_F(SoundCloudReadsTest, RepostsTakeTrackIdsAndStopSilentlyAtForeignHrefs) {
  server.on("GET", "/stream/users/7/reposts", [](const RecordedRequest&) {
    boost::json::array collection{boost::json::object{{"track", samples::track(11)}},
                                  boost::json::object{{"playlist", samples::compact_playlist(3)}},
                                  boost::json::object{{"track", {{"id", -4}}}},
                                  boost::json::object{{"track", samples::track(12)}}};
    return ScriptedResponse::json(dump(boost::json::object{
        {"collection", collection}, {"next_href", "https://elsewhere.example/x"}}));
  });
  LogCapture log;
  // Only tracks 11 and 12 are taken; the playlist repost and the unreadable track are dropped.
  EXPECT_EQ(run(*core, client->reposted_track_ids()).value(), (std::vector<std::uint64_t>{11, 12}));
  // Unlike likes, reposts stop at a foreign href without logging it.
  EXPECT_TRUE(log.starting_with("next_href not under").empty());
  EXPECT_EQ(log.count("reposted_track_ids: 2 ids across 1 page(s)"), 1u);
}

TEST_F(SoundCloudReadsTest, TracksAreFetchedInSequentialChunksOfFifty) {
  server.on("GET", "/tracks", [](const RecordedRequest& r) {
    std::vector<std::uint64_t> ids;
    std::string list = r.params()["ids"];
    // Splits the comma-separated ids: find returns npos for the last id, and substr with that
    // length takes the rest of the string.
    for (std::size_t pos = 0; pos < list.size();) {
      auto comma = list.find(',', pos);
      ids.push_back(std::stoull(list.substr(pos, comma - pos)));
      pos = comma == std::string::npos ? list.size() : comma + 1;
    }
    std::reverse(ids.begin(), ids.end());  // the service answers in its own order
    return ScriptedResponse::json(tracks_array(ids));
  });
  std::vector<std::uint64_t> ids(120);
  // The ids run from 1000 to 1119, all four digits wide.
  std::iota(ids.begin(), ids.end(), 1000);
  auto tracks = run(*core, client->fetch_tracks_chunked(ids));
  ASSERT_TRUE(tracks) << tracks.error().chain();
  // All 120 tracks come back although each chunk's answer is reversed.
  EXPECT_EQ(tracks->size(), 120u);
  const auto reqs = server.requests("/tracks");
  // 120 ids in chunks of 50 make chunks of 50, 50 and 20, so three requests.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_TRUE(reqs[0].params()["ids"].starts_with("1000,1001,"));
  // The second chunk starts at 1050, showing the chunks follow the input order.
  EXPECT_TRUE(reqs[1].params()["ids"].starts_with("1050,"));
  EXPECT_EQ(reqs[2].params()["ids"].size(), 20 * 5 - 1);  // 20 four-digit ids
  EXPECT_TRUE(run(*core, client->fetch_tracks_chunked({})).value().empty());
  // An empty id list sends no request and returns an empty result.
  EXPECT_EQ(server.requests("/tracks").size(), 3u);  // no request for nothing

  server.on("GET", "/tracks",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 503); });
  auto failed = run(*core, client->get_tracks_by_id(ids));
  ASSERT_FALSE(failed);
  // The first chunk already fails, and the error names it by its first and last ids.
  EXPECT_EQ(failed.error().chain(),
            "get_tracks chunk 1000..1049: http error: status code 503 Service Unavailable");
}

TEST_F(SoundCloudReadsTest, SingleTrackAnd404) {
  server.on("GET", "/tracks/5",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::track(5))); });
  auto track = run(*core, client->get_track(5));
  ASSERT_TRUE(track);
  EXPECT_EQ(track->id, 5u);
  // No handler is scripted for /tracks/6, and get_track reports that answer as an invalid id.
  auto missing = run(*core, client->get_track(6));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(), "get_track: invalid id");
  server.on("GET", "/tracks/7",
            [](const RecordedRequest&) { return ScriptedResponse::json("{\"id\":7}"); });
  // A body holding only an id cannot be read as a full track, so the error names the parse
  // position.
  auto partial = run(*core, client->get_track(7));
  ASSERT_FALSE(partial);
  EXPECT_TRUE(partial.error().chain().starts_with("get_track: json parse error at `"))
      << partial.error().chain();
}

// The collection mixes tracks 21 and 22 with a user and a playlist; only the tracks survive, in
// their order.
TEST_F(SoundCloudReadsTest, SearchKeepsOnlyTracksInOrder) {
  server.on("GET", "/search/tracks", [](const RecordedRequest&) {
    auto user = samples::me(3);
    user["kind"] = "user";
    boost::json::array collection{samples::track(21), user, samples::compact_playlist(4),
                                  samples::track(22)};
    return ScriptedResponse::json(dump(boost::json::object{{"collection", collection},
                                                           {"total_results", 4},
                                                           {"next_href", nullptr},
                                                           {"query_urn", "x"}}));
  });
  // A null cursor asks for the first page, sent as offset 0 with limit 50.
  auto page = run(*core, client->search_page("drum & bass", std::nullopt));
  ASSERT_TRUE(page) << page.error().chain();
  const auto& tracks = page->tracks;
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].id, 21u);
  EXPECT_EQ(tracks[1].id, 22u);
  // A null next_href leaves no next page path.
  EXPECT_EQ(page->next_path, std::nullopt);
  const auto req = server.requests("/search/tracks").at(0);
  // q appears decoded here, so the ampersand and spaces in the query survived as one parameter
  // value.
  EXPECT_EQ(req.params(),
            (std::map<std::string, std::string>{
                {"q", "drum & bass"}, {"limit", "50"}, {"offset", "0"}, {"client_id", "cid-42"}}));

  server.on("GET", "/search/tracks", [](const RecordedRequest&) {
    return ScriptedResponse::json("{\"collection\":[{\"kind\":\"album\"}]}");
  });
  // An unrecognised kind fails the whole page instead of being skipped like the user and playlist.
  EXPECT_EQ(run(*core, client->search_page("x", std::nullopt)).error().chain(),
            "search_tracks: custom error: Unknown type: album");
}

TEST_F(SoundCloudReadsTest, LibraryKeepsSystemAndUserPlaylistsApart) {
  server.on("GET", "/me/library/all", [](const RecordedRequest&) {
    // The collection holds one system playlist, user playlists 31 and 32, an entry whose
    // system_playlist is null beside playlist 99, and a track.
    boost::json::array collection{
        boost::json::object{{"system_playlist",
                             {{"urn", "soundcloud:system-playlists:weekly"}, {"title", "Weekly"}}}},
        boost::json::object{{"playlist", samples::compact_playlist(31)}},
        boost::json::object{{"system_playlist", nullptr},
                            {"playlist", samples::compact_playlist(99)}},
        boost::json::object{{"playlist", samples::compact_playlist(32)}},
        boost::json::object{{"track", samples::track(1)}},
    };
    return ScriptedResponse::json(dump(boost::json::object{{"collection", collection}}));
  });
  auto lib = run(*core, client->library());
  ASSERT_TRUE(lib) << lib.error().chain();
  ASSERT_EQ(lib->system.size(), 1u);
  EXPECT_EQ(lib->system[0].urn, "soundcloud:system-playlists:weekly");
  ASSERT_EQ(lib->user.size(), 2u);  // the null system playlist is not read as a user one
  EXPECT_EQ(lib->user[0].id, 31u);
  // Playlist 99 is not kept and the track is ignored, so only 31 and 32 remain, in order.
  EXPECT_EQ(lib->user[1].id, 32u);
  EXPECT_EQ(server.requests("/me/library/all").at(0).params()["limit"], "200");

  server.on("GET", "/me/library/all",
            [](const RecordedRequest&) { return ScriptedResponse::json("{\"items\":[]}"); });
  // A body without a collection is an error rather than an empty library.
  EXPECT_EQ(run(*core, client->library()).error().chain(), "library: missing collection");
}

TEST_F(SoundCloudReadsTest, PlaylistsFetchTheIdsOfTheirStubsAndKeepTheirOwnOrder) {
  server.on("GET", "/playlists/77", [](const RecordedRequest&) {
    // A stub without an id cannot be fetched, so it takes no part in the request below.
    auto no_id = samples::stub(3);
    no_id.erase("id");
    boost::json::object p{{"id", 77},
                          {"tracks", boost::json::array{samples::stub(1), no_id, samples::track(2),
                                                        samples::stub(4), samples::stub(1)}}};
    return ScriptedResponse::json(dump(p));
  });
  // The service answers in an order of its own and leaves out what it lost.
  server.on("GET", "/tracks", [](const RecordedRequest&) {
    // Track 4 is left out of the answer, and 2 and 1 come back in reverse order.
    return ScriptedResponse::json(tracks_array({2, 1}));
  });
  auto detail = run(*core, client->user_playlist(77));
  ASSERT_TRUE(detail) << detail.error().chain();
  // The ids go in first-seen order, each once: 1, 2 from the full track, then 4, while the
  // repeated 1 is not sent again.
  EXPECT_EQ(server.requests("/tracks").at(0).params()["ids"], "1,2,4");  // each id once
  std::vector<std::uint64_t> ids;
  for (const auto& t : detail->tracks) ids.push_back(t.id);
  // The playlist's order; 4 is missing; 1 is listed twice, so it shows twice.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 1}));
  // What its owner edits keeps the track that did not read in its place.
  EXPECT_EQ(detail->playlist.content.trackIds, (std::vector<std::uint64_t>{1, 2, 4, 1}));

  server.on("GET", "/system-playlists/soundcloud:system-playlists:weekly",
            [](const RecordedRequest&) {
              return ScriptedResponse::json("{\"urn\":\"x\",\"tracks\":[]}");
            });
  // A system playlist with an empty track list reads as no tracks.
  EXPECT_TRUE(run(*core, client->system_playlist_tracks("soundcloud:system-playlists:weekly"))
                  .value()
                  .empty());
  // From here on /tracks answers a cut-off array, so resolving the stubs fails.
  server.on("GET", "/tracks",
            [](const RecordedRequest&) { return ScriptedResponse::json("[", 200); });
  auto failed = run(*core, client->user_playlist(77));
  ASSERT_FALSE(failed);
  // what() gives only the outermost context; the chain adds the chunk, named by ids 1 and 4, and
  // the parse failure.
  EXPECT_EQ(failed.error().what(), "get_tracks for user playlist 77");
  EXPECT_TRUE(failed.error().chain().starts_with(
      "get_tracks for user playlist 77: get_tracks chunk 1..4: json parse error"));
}

TEST_F(SoundCloudReadsTest, MeIdIsCachedUntilTheTokenChanges) {
  // Two calls with one token make a single /me request.
  EXPECT_EQ(run(*core, client->me_id()).value(), 7u);
  EXPECT_EQ(run(*core, client->me_id()).value(), 7u);
  EXPECT_EQ(server.requests("/me").size(), 1u);
  LogCapture log;
  core->use_credentials(Credentials{.token = "2-other"});
  // The new credentials reach the live client asynchronously, so the test waits for the core's log
  // line before reading again.
  ASSERT_TRUE(
      wait_until([&] { return log.count("core: credentials in use on the live client") == 1; }));
  EXPECT_EQ(run(*core, client->me_id()).value(), 7u);
  EXPECT_EQ(server.requests("/me").size(), 2u);
  // The refetch carries the new token, showing the cached id was dropped with the old one.
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), "OAuth 2-other");
  // get_me_info returns the profile of user 7 from the same /me answer.
  auto me = run(*core, client->get_me_info());
  ASSERT_TRUE(me);
  EXPECT_EQ(me->username, samples::me(7).at("username").as_string());
}

}  // namespace
}  // namespace tolvena::testing
