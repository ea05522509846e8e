// A track's timed comments against an HTTPS server playing the service:
// paging by "next_href" through short pages, the cap, what is left out,
// and failures.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/api/soundcloud.hpp"

namespace tolvena::testing {
namespace {

// A comment as the service sends it; `at` null for one on the whole track.
std::string comment(std::uint64_t id, std::optional<std::int64_t> at) {
  return fmt::format(
      R"({{"kind":"comment","id":{},"body":"c{}","created_at":"2025-01-01T00:00:00Z",)"
      R"("timestamp":{},"track_id":9,"user_id":{},"self":{{"urn":"soundcloud:comments:{}"}},)"
      R"("user":{{"id":{},"username":"u{}","avatar_url":"https://i1.example/{}.jpg"}}}})",
      id, id, at ? std::to_string(*at) : "null", 100 + id, id, 100 + id, id, id);
}

class TimedCommentsTest : public SignedInFixture {
 protected:
  // Pages of `per_page` from comment ids `first`..`last`; the moment of id
  // n is n seconds, except that every fifth has none.
  void serve(std::uint64_t last, std::uint64_t per_page) {
    server.on("GET", "/tracks/9/comments", [this, last, per_page](const RecordedRequest& r) {
      const auto offset_text = r.params()["offset"];
      const std::uint64_t offset = offset_text.empty() ? 0 : std::stoull(offset_text);
      std::string items;
      // Short pages, as the service sends them: one fewer on every other.
      const std::uint64_t count = (offset / per_page) % 2 == 1 ? per_page - 1 : per_page;
      for (std::uint64_t id = offset + 1; id <= std::min(last, offset + count); ++id) {
        if (!items.empty()) items += ",";
        items += comment(id, id % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(id * 1000));
      }
      const bool more = offset + count < last;
      const std::string next =
          more ? fmt::format(R"("{}/tracks/9/comments?offset={}&limit=10&client_id=cid-42")",
                             server.origin(), offset + count)
               : "null";
      return ScriptedResponse::json(
          fmt::format(R"({{"collection":[{}],"next_href":{},"query_urn":null}})", items, next));
    });
  }
};

TEST_F(TimedCommentsTest, FollowsShortPagesToTheEndAndKeepsOnlyCommentsOnTheTrack) {
  serve(40, 10);
  // 30 s long: comments past it, and those without a moment, are left out.
  auto comments = run(*core, client->timed_comments(9, 30'000));
  ASSERT_TRUE(comments) << comments.error().chain();
  std::vector<std::uint64_t> ids;
  for (const auto& c : *comments) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1,  2,  3,  4,  6,  7,  8,  9,  11, 12, 13, 14,
                                             16, 17, 18, 19, 21, 22, 23, 24, 26, 27, 28, 29}));
  EXPECT_EQ(comments->front(),
            (TimedComment{1, 1000, "c1", 101, "u1", "https://i1.example/1.jpg"}));

  const auto pages = server.requests("/tracks/9/comments");
  ASSERT_EQ(pages.size(), 5u);  // 10, 9, 10, 9, 2
  EXPECT_EQ(
      pages[0].params(),
      (std::map<std::string, std::string>{
          {"threaded", "0"}, {"filter_replies", "1"}, {"limit", "200"}, {"client_id", "cid-42"}}));
  EXPECT_EQ(pages[1].params()["offset"], "10");
  EXPECT_EQ(pages[4].header("Authorization"), "OAuth 2-token");
}

TEST_F(TimedCommentsTest, StopsAtTheCapSortedByMoment) {
  serve(10'000, 200);
  auto comments = run(*core, client->timed_comments(9, 0));
  ASSERT_TRUE(comments) << comments.error().chain();
  EXPECT_EQ(comments->size(), TrackMoments::kMaxComments);
  EXPECT_TRUE(std::is_sorted(comments->begin(), comments->end(),
                             [](const auto& a, const auto& b) { return a.atMs < b.atMs; }));
  // 1,000 with a moment are found within the first 1,250 comments.
  EXPECT_LE(server.requests("/tracks/9/comments").size(), 8u);
}

TEST_F(TimedCommentsTest, AFailingFirstPageFailsAndALaterOneKeepsWhatWasRead) {
  server.on("GET", "/tracks/9/comments", [this](const RecordedRequest& r) {
    if (!r.params()["offset"].empty()) return ScriptedResponse::json("{\"collection\":", 200);
    return ScriptedResponse::json(
        fmt::format(R"({{"collection":[{},{}],"next_href":"{}/tracks/9/comments?offset=2"}})",
                    comment(2, 9000), comment(1, 4000), server.origin()));
  });
  auto partial = run(*core, client->timed_comments(9, 0));
  ASSERT_TRUE(partial) << partial.error().chain();
  ASSERT_EQ(partial->size(), 2u);
  EXPECT_EQ((*partial)[0].atMs, 4000u);

  server.on("GET", "/tracks/8/comments",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 404); });
  auto failed = run(*core, client->timed_comments(8, 0));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().status(), 404);
  EXPECT_EQ(failed.error().chain(),
            "timed_comments: comments page 1: http error: status code 404 Not Found");
}

}  // namespace
}  // namespace tolvena::testing
