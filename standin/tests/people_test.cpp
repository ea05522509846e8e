// Users' pages, following and the search scopes against the running
// stand-in: cursor paging over a user's tracks, the follow writes and their
// refusals, followings paged while they change, and search keeping to its kind.

#include <boost/json.hpp>
#include <regex>
#include <set>

#include "standin_fixture.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

struct Page {
  json::array items;
  json::value next_href;
};

// Follows next_href from `first` to the end, the way the client does.
std::vector<Page> read_all(const std::string& first, const std::string& tok) {
  std::vector<Page> pages;
  std::string path = first;
  // At most 500 requests are made, so a chain of next_href links that never reaches null ends in a
  // reported failure instead of a hung test.
  for (int n = 0; n < 500; ++n) {
    const auto reply = StandinTest::api(path, tok);
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    // A non-200 reply ends the walk with the pages read so far, and its body is never parsed as a
    // page.
    if (reply.status != 200) return pages;
    auto body = reply.json().as_object();
    pages.push_back({body.at("collection").as_array(), body.at("next_href")});
    // The last page is pushed before this check, so its items are kept even though its next_href
    // is null.
    if (body.at("next_href").is_null()) return pages;
    const std::string next(body.at("next_href").as_string());
    const auto& api = StandinTest::origins().api;
    // next_href is absolute. Cutting the origin's length off leaves the path and query that api()
    // takes. The EXPECT only reports a wrong origin, and the cut is made either way.
    EXPECT_TRUE(next.starts_with(api)) << next;
    path = next.substr(api.size());
  }
  ADD_FAILURE() << "paging did not end";
  return pages;
}

// as_int64 throws for an element that is not a signed integer, so an object or a string in the
// array fails the test with an exception.
std::vector<std::int64_t> ids_of(const json::array& ids) {
  std::vector<std::int64_t> out;
  for (const auto& id : ids) out.push_back(id.as_int64());
  return out;
}

class PeopleTest : public StandinTest {
 protected:
  static std::string str(std::int64_t id) { return std::to_string(id); }
  // The status is not checked here. The body is read as an object, so an error reply without an
  // object body throws.
  json::object user(std::int64_t id, const std::string& tok) {
    return api("/users/" + str(id), tok).json().as_object();
  }
  // Only PUT carries a body, an empty JSON object; other methods send none. The client id goes in
  // the query and the token goes in an OAuth header.
  int write(const std::string& method, const std::string& path, const std::string& tok) {
    return send(method, origins().api + path + "?client_id=" + client_id(),
                method == "PUT" ? "{}" : "", {{"Authorization", "OAuth " + tok}})
        .status;
  }
  // Reads the follow list from the admin side in one reply, newest follow first, so the
  // user-facing routes can be compared against it.
  std::vector<std::int64_t> following_ids() {
    return ids_of(admin("GET", "/catalogue/followings").at("ids").as_array());
  }
};

TEST_F(PeopleTest, UserTracksCursorReadsEveryPublicTrackOnceNewestFirst) {
  const auto tok = token();
  // The catalogue's track_ids for this user give the expected order. At least 60 are needed so
  // that limit 10 yields six or more pages.
  const auto id = examples().at("user_with_many_tracks").as_int64();
  const auto expected =
      ids_of(admin("GET", "/catalogue/users/" + str(id)).at("track_ids").as_array());
  ASSERT_GE(expected.size(), 60u);
  EXPECT_EQ(user(id, tok).at("track_count").as_int64(), static_cast<std::int64_t>(expected.size()));

  const auto pages = read_all("/users/" + str(id) + "/tracks?limit=10&linked_partitioning=1", tok);
  std::vector<std::int64_t> got;
  std::vector<std::string> dates;
  // These two counters prove that the example hits both hard cases. One is a short page that still
  // names a next page. The other is a page ending in the middle of a run of equal display dates,
  // which a cursor made of date and id must handle.
  std::size_t short_with_next = 0, ties_across_pages = 0;
  // Group 1 is a UTC time with optional milliseconds, group 2 is those milliseconds, and group 3
  // is a 20-digit id that follows the literal tracks field.
  const std::regex cursor(R"(offset=(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z),tracks,(\d{20})&)");
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& page = pages[p];
    // An empty page would mean a cursor pointed past the end. The ASSERT stops the test there.
    ASSERT_FALSE(page.items.empty()) << "page " << p;
    EXPECT_LE(page.items.size(), 10u);
    for (const auto& t : page.items) {
      EXPECT_EQ(t.at("user").at("id").as_int64(), id);
      EXPECT_EQ(t.at("sharing"), "public");
      got.push_back(t.at("id").as_int64());
      dates.emplace_back(t.at("display_date").as_string());
    }
    if (page.next_href.is_null()) continue;
    short_with_next += page.items.size() < 10;
    // The cursor names the page's last track by its display date and id.
    const auto decoded = url_decode(std::string(page.next_href.as_string()));
    ASSERT_TRUE(decoded);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*decoded, m, cursor)) << *decoded;
    const auto& last = page.items.back();
    EXPECT_EQ(std::stoll(m[3]), last.at("id").as_int64());
    // Only the first 19 characters, YYYY-MM-DDTHH:MM:SS, are compared, because the cursor may
    // carry milliseconds that the track's date shows differently.
    EXPECT_TRUE(std::string(m[1]).starts_with(
        std::string(last.at("display_date").as_string()).substr(0, 19)));
    if (p + 1 < pages.size() && !pages[p + 1].items.empty()) {
      // Counts a boundary where the next page opens on the same display date that this page closed
      // on.
      ties_across_pages += pages[p + 1].items.front().at("display_date") == last.at("display_date");
    }
  }
  // A single vector comparison checks the count, the order and the absence of repeats together.
  EXPECT_EQ(got, expected) << "every public track once, in the catalogue's order";
  for (std::size_t i = 1; i < got.size(); ++i) {
    // Newest display date first; on equal dates the higher id first.
    EXPECT_TRUE(dates[i] < dates[i - 1] || (dates[i] == dates[i - 1] && got[i] < got[i - 1]))
        << "at " << i;
  }
  EXPECT_GT(short_with_next, 0u) << "no short page named the next";
  EXPECT_GT(ties_across_pages, 0u) << "no page ended inside a run of equal dates";

  const auto without = examples().at("user_without_tracks").as_int64();
  // A user with no tracks gets one empty page with a null next_href, not a 404.
  const auto empty = api("/users/" + str(without) + "/tracks?limit=10", tok).json();
  EXPECT_TRUE(empty.at("collection").as_array().empty());
  EXPECT_TRUE(empty.at("next_href").is_null());
  EXPECT_EQ(user(without, tok).at("track_count").as_int64(), 0);

  // Id 1 is taken to name no user. An unknown user gets a 404 whose body is an empty object.
  const auto unknown = api("/users/1/tracks", tok);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "{}");
  // A cursor that is not a date, a cursor naming another collection and a zero limit are each
  // refused with 400.
  for (const char* bad :
       {"offset=yesterday", "offset=2025-01-01T00:00:00.000Z,likes,1", "limit=0"}) {
    EXPECT_EQ(api("/users/" + str(id) + "/tracks?" + bad, tok).status, 400) << bad;
  }
}

// Every user's sets and reposts page to what the catalogue says they hold.
TEST_F(PeopleTest, UserSetsAndRepostsPageToTheirCounts) {
  const auto tok = token();
  std::size_t users_with_sets = 0, users_with_reposts = 0, users_without_reposts = 0;
  // For each followed user, both kinds of set are paged two at a time and must match the admin ids
  // in order. Their sum must equal the profile's playlist_count.
  for (const auto id : following_ids()) {
    const auto listed = admin("GET", "/catalogue/users/" + str(id));
    const auto profile = user(id, tok);
    std::size_t sets = 0;
    for (const char* kind : {"playlists_without_albums", "albums"}) {
      const auto pages = read_all("/users/" + str(id) + "/" + kind + "?limit=2", tok);
      std::vector<std::int64_t> got;
      for (const auto& page : pages) {
        for (const auto& p : page.items) {
          // Listed sets are compact and carry no tracks member.
          EXPECT_FALSE(p.as_object().contains("tracks")) << "compact sets";
          EXPECT_EQ(p.at("is_album").as_bool(), std::string(kind) == "albums");
          got.push_back(p.at("id").as_int64());
        }
      }
      // Each route has its own admin id list: albums against album_ids, and playlists without
      // albums against playlist_ids.
      const auto key = std::string(kind) == "albums" ? "album_ids" : "playlist_ids";
      EXPECT_EQ(got, ids_of(listed.at(key).as_array())) << kind << " of " << id;
      sets += got.size();
    }
    EXPECT_EQ(profile.at("playlist_count").as_int64(), static_cast<std::int64_t>(sets));
    users_with_sets += sets > 0;

    std::size_t reposts = 0;
    // Reposts are paged four at a time from the stream route, and each must name the reposting
    // user.
    for (const auto& page : read_all("/stream/users/" + str(id) + "/reposts?limit=4", tok)) {
      for (const auto& r : page.items) {
        ++reposts;
        EXPECT_EQ(r.at("user").at("id").as_int64(), id);
        const std::string type(r.at("type").as_string());
        // The reposted item sits under a key chosen by the repost's type: track-repost holds
        // track, and any other type holds playlist.
        EXPECT_TRUE(r.as_object().contains(type == "track-repost" ? "track" : "playlist")) << type;
      }
    }
    // to_number converts whatever numeric kind the admin JSON holds, so the count compares as a
    // size_t.
    EXPECT_EQ(reposts, listed.at("repost_count").to_number<std::size_t>());
    (reposts > 0 ? users_with_reposts : users_without_reposts)++;
  }
  // Together these three counters require that the followed users include some with sets, some
  // with reposts and some without reposts, so each branch above is exercised.
  EXPECT_GT(users_with_sets, 0u);
  EXPECT_GT(users_with_reposts, 0u);
  EXPECT_GT(users_without_reposts, 0u);
}

TEST_F(PeopleTest, FollowAndUnfollowShowInListsIdsAndCounts) {
  const auto tok = token();
  const auto ex = examples();
  const auto me = api("/me", tok).json().at("id").as_int64();
  const auto other = ex.at("not_followed_user").as_int64();
  const auto before = following_ids();
  ASSERT_GE(before.size(), 20u);
  // The admin list is newest first, and the example followed_user must head it.
  EXPECT_EQ(before.front(), ex.at("followed_user").as_int64());
  const auto followers = user(other, tok).at("followers_count").as_int64();
  const auto my_followings = api("/me", tok).json().at("followings_count").as_int64();
  EXPECT_EQ(my_followings, static_cast<std::int64_t>(before.size()));
  const auto path = "/me/followings/" + str(other);

  // Sent directly, not through write(), because the reply body is checked and not just the status.
  const auto put = send("PUT", origins().api + path + "?client_id=" + client_id(), "{}",
                        {{"Authorization", "OAuth " + tok}});
  EXPECT_EQ(put.status, 201);
  EXPECT_EQ(put.json().at("id").as_int64(), other);
  EXPECT_EQ(put.json().at("followers_count").as_int64(), followers + 1);
  // A repeated follow answers 200 instead of 201, and the follower count stays one above where it
  // started.
  EXPECT_EQ(write("PUT", path, tok), 200) << "already followed";
  EXPECT_EQ(user(other, tok).at("followers_count").as_int64(), followers + 1);
  EXPECT_EQ(api("/me", tok).json().at("followings_count").as_int64(), my_followings + 1);
  const auto first = api("/me/followings?limit=3", tok).json();
  // The new follow heads the paged list as a full user object.
  EXPECT_EQ(first.at("collection").as_array().front().at("id").as_int64(), other);
  EXPECT_EQ(first.at("collection").as_array().front().at("kind"), "user");
  const auto ids = api("/me/followings/ids", tok).json();
  // With about twenty follows, one page of the ids route holds them all.
  EXPECT_TRUE(ids.at("next_href").is_null()) << "5000 ids per page by default";
  // Expected ids: the new follow first, then the earlier list unchanged.
  std::vector<std::int64_t> with = {other};
  with.insert(with.end(), before.begin(), before.end());
  EXPECT_EQ(ids_of(ids.at("collection").as_array()), with);
  EXPECT_EQ(following_ids(), with);

  EXPECT_EQ(write("DELETE", path, tok), 200);
  // A second unfollow finds nothing to remove and gets 404.
  EXPECT_EQ(write("DELETE", path, tok), 404) << "no longer followed";
  EXPECT_EQ(user(other, tok).at("followers_count").as_int64(), followers);
  EXPECT_EQ(following_ids(), before);

  struct Refusal {
    const char* what;
    std::string method, path;
    int status;
  };
  // Following yourself is the only 400 and carries an error string. Unfollowing yourself is
  // treated like any follow that does not exist and gets a 404 with an empty object body.
  const std::vector<Refusal> refusals = {
      {"following yourself", "PUT", "/me/followings/" + str(me), 400},
      {"following nobody", "PUT", "/me/followings/1", 404},
      {"unfollowing nobody", "DELETE", "/me/followings/1", 404},
      {"unfollowing yourself", "DELETE", "/me/followings/" + str(me), 404},
  };
  for (const auto& r : refusals) {
    const auto reply = send(r.method, origins().api + r.path + "?client_id=" + client_id(),
                            r.method == "PUT" ? "{}" : "", {{"Authorization", "OAuth " + tok}});
    EXPECT_EQ(reply.status, r.status) << r.what;
    if (r.status == 400) {
      EXPECT_TRUE(reply.json().at("error").is_string()) << r.what;
    } else {
      EXPECT_EQ(reply.body, "{}") << r.what;
    }
  }
  EXPECT_EQ(write("PUT", path, "not-a-token"), 401);

  // A refused write changes nothing and is in the request log.
  admin(
      "POST", "/faults",
      R"({"kind":"status","status":403,"origin":"api","method":"PUT","path":"/me/followings/*"})");
  // The status fault answers 403 to any PUT under /me/followings, and the follow list is left as
  // it was.
  EXPECT_EQ(write("PUT", path, tok), 403);
  EXPECT_EQ(following_ids(), before);
  // Faults are cleared at once so that the remaining requests go through.
  admin("DELETE", "/faults");
  bool logged = false;
  // The request log must hold the faulted PUT with its exact path and the status the fault
  // injected.
  const auto log = admin("GET", "/requests?origin=api");
  for (const auto& e : log.at("requests").as_array()) {
    logged = logged ||
             (e.at("method") == "PUT" && e.at("path") == path.c_str() && e.at("status") == 403);
  }
  EXPECT_TRUE(logged);
}

TEST_F(PeopleTest, FollowingsPagedWhileTheyChangeNeitherRepeatNorSkip) {
  const auto tok = token();
  const auto newcomer = examples().at("not_followed_user").as_int64();
  // Both the bare-id route and the user-object route must give a stable read while the list
  // changes underneath.
  for (const std::string route : {"/me/followings/ids", "/me/followings"}) {
    SCOPED_TRACE(route);
    const auto before = following_ids();
    // The second-to-last id lies past the first page of seven whenever there are nine or more
    // follows, so it is dropped before paging reaches it.
    const auto dropped = before.at(before.size() - 2);  // on a later page
    std::vector<std::int64_t> got;
    std::string path = route + "?limit=7";
    // At most 20 pages are read, which caps the walk if next_href never turns null.
    for (int page = 0; page < 20; ++page) {
      const auto body = api(path, tok).json();
      for (const auto& item : body.at("collection").as_array()) {
        // The ids route returns bare integers and the full route returns user objects, so both
        // shapes are read.
        got.push_back(item.is_object() ? item.at("id").as_int64() : item.as_int64());
      }
      // Both writes land after the first page only, so every later page must still come from the
      // list as it stood at the start.
      if (page == 0) {
        EXPECT_EQ(write("PUT", "/me/followings/" + str(newcomer), tok), 201);
        EXPECT_EQ(write("DELETE", "/me/followings/" + str(dropped), tok), 200);
      }
      if (body.at("next_href").is_null()) break;
      // next_href is absolute, so the origin is cut off to get the path for api().
      path = std::string(body.at("next_href").as_string()).substr(origins().api.size());
    }
    // Paging began before both writes: it reads the list as it was then.
    EXPECT_EQ(got, before);
    // The admin view does show the writes: the dropped id is gone and the newcomer is first.
    auto now = before;
    now.erase(std::find(now.begin(), now.end(), dropped));
    now.insert(now.begin(), newcomer);
    EXPECT_EQ(following_ids(), now);
    EXPECT_EQ(write("DELETE", "/me/followings/" + str(newcomer), tok), 200);
    EXPECT_EQ(write("PUT", "/me/followings/" + str(dropped), tok), 201);
    // Followed again, the dropped one is now the newest follow.
    auto restored = before;
    restored.erase(std::find(restored.begin(), restored.end(), dropped));
    restored.insert(restored.begin(), dropped);
    EXPECT_EQ(following_ids(), restored);
  }
  // An as_of value that is not a time gets 400.
  EXPECT_EQ(api("/me/followings?as_of=soon", tok).status, 400);
}

TEST_F(PeopleTest, SearchScopesKeepToTheirKindAndTheShowcaseWordsFindEach) {
  const auto tok = token();
  struct Scope {
    const char* path;
    std::set<std::string> kinds;
  };
  // The tracks scope may also return users and playlists. The other scopes are held to a single
  // kind.
  const std::vector<Scope> scopes = {
      {"/search/users", {"user"}},
      {"/search/playlists_without_albums", {"playlist"}},
      {"/search/playlists", {"playlist"}},
      {"/search/tracks", {"track", "user", "playlist"}},
  };
  // Each of these words must find at least one item in every scope.
  for (const char* word : {"midnight", "golden", "blue", "neon"}) {
    for (const auto& scope : scopes) {
      const auto first = std::string(scope.path) + "?q=" + word + "&limit=5";
      std::size_t found = 0;
      for (const auto& page : read_all(first, tok)) {
        for (const auto& item : page.items) {
          ++found;
          const std::string kind(item.at("kind").as_string());
          EXPECT_TRUE(scope.kinds.contains(kind)) << scope.path << " " << word << ": " << kind;
          // Users carry no sharing field, so only non-user items are checked for it.
          if (kind != "user") {
            EXPECT_EQ(item.at("sharing"), "public");
          }
          // The playlists_without_albums scope must never return an album.
          if (std::string(scope.path) == "/search/playlists_without_albums") {
            EXPECT_FALSE(item.at("is_album").as_bool());
          }
        }
      }
      EXPECT_GT(found, 0u) << scope.path << " finds nothing for " << word;
    }
  }
}

}  // namespace
}  // namespace tolvena::standin::testing
