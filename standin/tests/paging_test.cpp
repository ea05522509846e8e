// Likes and reposts paging against the running stand-in: cursors in absolute
// next_href links reach every like exactly once, short pages included, even
// when likes change between two pages.

#include <algorithm>
#include <boost/json.hpp>
#include <set>

#include "standin_fixture.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

struct Paged {
  std::vector<std::int64_t> track_ids;
  std::vector<std::size_t> page_sizes;
};

// Follows next_href the way the client does: the rest of it after the API base.
template <class BetweenPages>
Paged page_all(const std::string& first, const std::string& tok, BetweenPages between) {
  Paged out;
  // first is a path relative to the API base; each later path is a next_href with that origin cut
  // off.
  std::string path = first;
  // The walk is limited to 200 pages; running out of pages adds a failure below.
  for (int page = 0; page < 200; ++page) {
    const auto reply = StandinTest::api(path, tok);
    EXPECT_EQ(reply.status, 200) << reply.body;
    // A non-200 page records a failure and ends the walk with what was collected so far.
    if (reply.status != 200) break;
    const auto body = reply.json().as_object();
    const auto& items = body.at("collection").as_array();
    out.page_sizes.push_back(items.size());
    for (const auto& item : items) {
      // Items without a track member count towards the page size but not towards track_ids.
      if (item.as_object().contains("track")) {
        out.track_ids.push_back(item.at("track").at("id").as_int64());
      }
    }
    // between runs after the page is recorded and before next_href is followed, so a change made
    // at page 0 lands between the first and second requests.
    between(page);
    if (body.at("next_href").is_null()) return out;
    const std::string next(body.at("next_href").as_string());
    EXPECT_EQ(next.find("client_id"), std::string::npos) << next;
    EXPECT_NE(next.find("offset="), std::string::npos) << next;
    // Everything from "limit=" to the end of first must end every next_href; for "?limit=200" the
    // link must end with "&limit=200".
    const auto limit = first.substr(first.find("limit="));
    EXPECT_TRUE(next.ends_with("&" + limit)) << next;
    // rfind at position 0 tests for a prefix; the cut below relies on next starting with the API
    // origin.
    EXPECT_EQ(next.rfind(StandinTest::service().origins().api, 0), 0u) << next;
    path = next.substr(StandinTest::service().origins().api.size());
  }
  ADD_FAILURE() << "paging did not end";
  return out;
}

class PagingTest : public StandinTest {};

TEST_F(PagingTest, CursorsReachEveryLikeExactlyOnceWithShortPages) {
  const auto tok = token();
  const auto me = api("/me", tok).json().at("id").as_int64();
  const auto total = admin("GET", "/catalogue").at("likes").as_int64();
  const auto paged = page_all("/users/" + std::to_string(me) + "/likes?limit=200", tok, [](int) {});
  const std::set<std::int64_t> unique(paged.track_ids.begin(), paged.track_ids.end());
  EXPECT_EQ(unique.size(), paged.track_ids.size()) << "a like came twice";
  // Playlist likes are in the total too; every like item was a track or a playlist.
  EXPECT_GT(paged.track_ids.size(), static_cast<std::size_t>(total) * 9 / 10);
  std::size_t items = 0;
  bool short_page_with_more = false;
  for (std::size_t i = 0; i < paged.page_sizes.size(); ++i) {
    items += paged.page_sizes[i];
    EXPECT_GT(paged.page_sizes[i], 0u) << "empty pages come only with their knob";
    // A page under 150 of the 200 items counts only if another page follows, since the last page
    // is short anyway.
    if (i + 1 < paged.page_sizes.size() && paged.page_sizes[i] < 150) short_page_with_more = true;
  }
  // Page sizes count playlist likes too, so their sum must equal the catalogue total exactly.
  EXPECT_EQ(items, static_cast<std::size_t>(total));
  EXPECT_TRUE(short_page_with_more) << "no sparse page carried a next_href";
}

TEST_F(PagingTest, EmptyPagesStillNameTheNextAndHideNothing) {
  const auto tok = token();
  const auto me = api("/me", tok).json().at("id").as_int64();
  const auto first = "/users/" + std::to_string(me) + "/likes?limit=200";
  const auto plain = page_all(first, tok, [](int) {});
  admin("PUT", "/knobs", R"({"empty_page_every":2})");
  const auto with_empty = page_all(first, tok, [](int) {});
  // The knob is reset before the assertions below, so an ASSERT failure does not leave it on.
  admin("PUT", "/knobs", R"({"empty_page_every":0})");
  EXPECT_EQ(with_empty.track_ids, plain.track_ids);
  ASSERT_FALSE(with_empty.page_sizes.empty());
  EXPECT_EQ(with_empty.page_sizes.front(), 0u) << "the first page comes back empty";
  const auto empties = std::count(with_empty.page_sizes.begin(), with_empty.page_sizes.end(), 0u);
  // For example, a plain walk of 5 pages must gain 3 empty pages with the knob at 2.
  EXPECT_EQ(static_cast<std::size_t>(empties), (plain.page_sizes.size() + 1) / 2);
}

TEST_F(PagingTest, LikesChangedBetweenPagesNeitherRepeatNorSkipOthers) {
  const auto tok = token();
  const auto me = api("/me", tok).json().at("id").as_int64();
  const auto first = "/users/" + std::to_string(me) + "/likes?limit=200";
  const auto before = page_all(first, tok, [](int) {});
  // More than 600 ids makes index 500 valid, and since a page holds at most 200 items, index 500
  // cannot be on the first page.
  ASSERT_GT(before.track_ids.size(), 600u);

  const auto fresh = examples().at("not_liked").as_int64();
  const auto removed = before.track_ids[500];  // on a later page
  const auto like_url = [&](std::int64_t id) {
    return origins().api + "/users/" + std::to_string(me) + "/track_likes/" + std::to_string(id) +
           "?client_id=" + client_id();
  };
  const httplib::Headers auth = {{"Authorization", "OAuth " + tok}};
  const auto during = page_all(first, tok, [&](int page) {
    // The likes change only once, after the first page has been read.
    if (page != 0) return;
    EXPECT_EQ(send("PUT", like_url(fresh), "{}", auth).status, 201);
    EXPECT_EQ(send("DELETE", like_url(removed), "", auth).status, 200);
  });
  // The new like sits before the cursor and the removed one after it: every other
  // like still comes exactly once.
  std::multiset<std::int64_t> expected(before.track_ids.begin(), before.track_ids.end());
  // erase by key removes every equal entry; the first test checks that no id repeats.
  expected.erase(removed);
  const std::multiset<std::int64_t> got(during.track_ids.begin(), during.track_ids.end());
  EXPECT_EQ(got, expected);

  const auto after = page_all(first, tok, [](int) {});
  ASSERT_FALSE(after.track_ids.empty());
  EXPECT_EQ(after.track_ids.front(), fresh) << "a new like comes first";
  // Put things back for the other tests of this process.
  EXPECT_EQ(send("DELETE", like_url(fresh), "", auth).status, 200);
  EXPECT_EQ(send("PUT", like_url(removed), "{}", auth).status, 201);
}

TEST_F(PagingTest, CatalogueSizeChangesAtRunTime) {
  const auto before = admin("GET", "/catalogue");
  // hidden_per_mille 0 keeps every one of the 50 likes listed, so with limit 20 the pages are 20,
  // 20 and 10.
  const auto regenerated = admin("POST", "/catalogue", R"({"likes":50,"hidden_per_mille":0})");
  EXPECT_EQ(regenerated.at("likes").as_int64(), 50);
  const auto tok = token();
  const auto me = api("/me", tok).json().at("id").as_int64();
  const auto paged = page_all("/users/" + std::to_string(me) + "/likes?limit=20", tok, [](int) {});
  EXPECT_EQ(paged.page_sizes, (std::vector<std::size_t>{20, 20, 10}));
  // send is used so the 400 for a negative size can be read directly.
  EXPECT_EQ(send("POST", origins().admin + "/catalogue", R"({"likes":-1})").status, 400);
  // This restores the like count and hidden_per_mille read before the change.
  admin("POST", "/catalogue",
        json::serialize(json::object{{"likes", before.at("likes")},
                                     {"hidden_per_mille", before.at("hidden_per_mille")}}));
}

TEST_F(PagingTest, MalformedCursorsAndLimitsAreRefused) {
  const auto tok = token();
  const auto me = std::to_string(api("/me", tok).json().at("id").as_int64());
  // Unlike comments, where limit 0 reads as 1, likes refuse limit 0 with 400.
  for (const std::string q : {"offset=yesterday", "offset=2025-01-01T00:00:00Z,nope,000-1-2",
                              "limit=0", "limit=-5", "limit=ten"}) {
    EXPECT_EQ(api("/users/" + me + "/likes?" + q, tok).status, 400) << q;
  }
  EXPECT_EQ(api("/users/1/likes?limit=200", tok).status, 404) << "unknown user";
}

}  // namespace
}  // namespace tolvena::standin::testing
