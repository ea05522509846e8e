// What the player bar reads, over real HTTPS: waveforms on the wave origin of
// every kind a track can name, and the comments of a track page by page.

#include <boost/json.hpp>
#include <functional>
#include <regex>
#include <set>

#include "standin_fixture.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

class MomentsTest : public StandinTest {
 protected:
  // The first track with this kind of waveform, as the admin listing names it.
  static json::object track_with_waveform(const std::string& kind) {
    // The admin listing is filtered by waveform kind, and only its first track is used.
    const auto listed = admin("GET", "/catalogue/tracks?waveform=" + kind);
    const auto& tracks = listed.at("tracks").as_array();
    EXPECT_FALSE(tracks.empty()) << kind;
    // On an empty listing a failure is recorded and an empty object is returned, which callers
    // check with empty() before reading from it.
    return tracks.empty() ? json::object{} : tracks.front().as_object();
  }
  static std::int64_t example(const char* name) { return examples().at(name).as_int64(); }
};

// A waveform document's samples, or nothing when the body is not the shape.
std::optional<std::vector<std::int64_t>> samples_of(const Reply& reply) {
  // Parsing with an error code makes a body that is not JSON give nullopt instead of throwing.
  boost::system::error_code ec;
  const auto v = json::parse(reply.body, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const auto& o = v.as_object();
  // The fixed 1800 by 140 frame is checked on every parsed object; if the member is missing, at()
  // throws rather than giving nullopt.
  EXPECT_EQ(o.at("width"), 1800);
  EXPECT_EQ(o.at("height"), 140);
  std::vector<std::int64_t> out;
  // to_number throws on a sample that is not a number, so only a body that fails to parse at all,
  // or is not an object, gives nullopt.
  for (const auto& s : o.at("samples").as_array()) out.push_back(s.to_number<std::int64_t>());
  return out;
}

TEST_F(MomentsTest, EveryKindOfWaveformIsNamedAndServedAsListed) {
  const auto tok = token();
  // 140 is the height checked in samples_of, so every sample must lie between 0 and that height.
  const auto in_range = [](const std::vector<std::int64_t>& s) {
    return std::all_of(s.begin(), s.end(), [](auto v) { return v >= 0 && v <= 140; });
  };
  struct Case {
    const char* kind;
    bool on_waves;  // named on the wave origin (else the asset origin's PNG, or "")
    int status;     // of the wave origin's JSON for the key
    // check receives what samples_of made of the wave reply; nullptr means only the status is
    // checked.
    std::function<void(const std::optional<std::vector<std::int64_t>>&)> check;
  };
  const auto good = [&](const auto& s) {
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 1800u);
    EXPECT_TRUE(in_range(*s));
  };
  // The json and png kinds must both serve the full 1800-sample JSON from the wave origin, and
  // none and missing get 404 there. The four faulty kinds answer 200 with a body their check shows
  // to be wrong.
  const std::vector<Case> cases = {
      {"json", true, 200, good},
      {"png", false, 200, good},
      {"none", false, 404, nullptr},
      {"missing", true, 404, nullptr},
      {"malformed", true, 200,
       [](const auto& s) {
         EXPECT_FALSE(s) << "parsed";
       }},
      {"too_few", true, 200,
       [](const auto& s) {
         ASSERT_TRUE(s);
         EXPECT_LT(s->size(), 1800u);
       }},
      {"too_many", true, 200,
       [](const auto& s) {
         ASSERT_TRUE(s);
         EXPECT_GT(s->size(), 1800u);
       }},
      {"out_of_range", true, 200,
       [](const auto& s) {
         ASSERT_TRUE(s);
         EXPECT_EQ(s->size(), 1800u);
         EXPECT_LT(*std::min_element(s->begin(), s->end()), 0);
         EXPECT_GE(*std::max_element(s->begin(), s->end()), 1'000'000'000);
       }},
  };
  // This captures the alphanumeric key before "_m." at the end of the URL, with an optional
  // waveforms/ segment, so one key names both the wave origin's JSON and the asset origin's PNG.
  const std::regex key_in(R"(/(?:waveforms/)?([A-Za-z0-9]+)_m\.(?:json|png)$)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto listed = track_with_waveform(c.kind);
    ASSERT_FALSE(listed.empty());
    const auto id = listed.at("id").as_int64();
    const auto track = api("/tracks/" + std::to_string(id), tok).json();
    // Even a track of kind none carries the member, as an empty string, which is checked just
    // below.
    ASSERT_TRUE(track.at("waveform_url").is_string()) << "the member is always present";
    const std::string url(track.at("waveform_url").as_string());
    EXPECT_EQ(url, listed.at("waveform_url").as_string());
    // none has no URL to search, so it skips the key and the wave fetch.
    if (std::string(c.kind) == "none") {
      EXPECT_EQ(url, "");
      continue;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(url, m, key_in)) << url;
    const std::string key = m[1];
    if (c.on_waves) {
      EXPECT_EQ(url, origins().waves + "/" + key + "_m.json");
    } else {
      // PNG-kind tracks name the asset origin; the PNG is fetched and its signature checked, and
      // the wave origin's JSON for the same key is still fetched below.
      EXPECT_EQ(url, origins().assets + "/waveforms/" + key + "_m.png");
      const auto png = get(url);
      EXPECT_EQ(png.status, 200);
      EXPECT_EQ(png.header("Content-Type"), "image/png");
      EXPECT_TRUE(png.body.starts_with("\x89PNG\r\n\x1a\n"));
    }
    // No client id and no token: the wave host needs neither.
    const auto wave = get(origins().waves + "/" + key + "_m.json");
    EXPECT_EQ(wave.status, c.status) << wave.body.substr(0, 200);
    // Inside samples_of the width and height expectations run too, for every parsed body.
    if (c.check) c.check(samples_of(wave));
  }
  EXPECT_EQ(get(origins().waves + "/nosuchkey_m.json").status, 404);
  EXPECT_EQ(get(origins().assets + "/waveforms/" + "nosuchkey_m.png").status, 404);
  // There must be at least one logged wave request per case; the log may hold requests from other
  // tests as well, so only a lower bound is checked.
  const auto logged = admin("GET", "/requests?origin=waves").at("requests").as_array();
  EXPECT_GE(logged.size(), cases.size()) << "the wave origin's requests are logged";
}

TEST_F(MomentsTest, FaultRulesReachTheWaveOrigin) {
  const auto url = std::string(track_with_waveform("json").at("waveform_url").as_string());
  // With count 1 this rule answers one wave-origin request with 503 and is then used up.
  admin("POST", "/faults", R"({"kind":"status","status":503,"count":1,"origin":"waves"})");
  // This rule is scoped to the api origin and has no count; this test leaves it in place, and it
  // must not reach the wave requests below.
  admin("POST", "/faults", R"({"kind":"status","status":500,"origin":"api"})");
  EXPECT_EQ(get(url).status, 503);
  EXPECT_EQ(get(url).status, 200) << "the count is used up; the api's rule does not apply";
  // The malformed fault keeps status 200 but sends a body that samples_of cannot read.
  admin("POST", "/faults", R"({"kind":"malformed","count":1,"origin":"waves"})");
  const auto cut = get(url);
  EXPECT_EQ(cut.status, 200);
  EXPECT_FALSE(samples_of(cut));
}

TEST_F(MomentsTest, CommentsPageToTheEndWithTheirCountAndShortPages) {
  const auto tok = token();
  struct Case {
    const char* example;
    std::size_t limit;
  };
  // This counts pages shorter than their limit that still named a next page, across all three
  // cases.
  std::size_t short_pages_with_more = 0;
  for (const auto& c :
       std::vector<Case>{{"with_comments", 10}, {"with_comments", 3}, {"many_comments", 200}}) {
    SCOPED_TRACE(std::string(c.example) + " by " + std::to_string(c.limit));
    const auto id = example(c.example);
    const auto ids = std::to_string(id);
    const auto count = api("/tracks/" + ids, tok).json().at("comment_count").as_int64();
    ASSERT_GT(count, 0);
    // As the client asks first; the pages after follow next_href.
    std::string path =
        "/tracks/" + ids + "/comments?threaded=0&filter_replies=1&limit=" + std::to_string(c.limit);
    std::set<std::int64_t> seen;
    for (int page = 0; page < 20'000; ++page) {
      const auto reply =
          get(path.starts_with("http") ? path : origins().api + path + "&client_id=" + client_id(),
              {{"Authorization", "OAuth " + tok}});
      ASSERT_EQ(reply.status, 200) << reply.body;
      const auto body = reply.json().as_object();
      EXPECT_TRUE(body.at("query_urn").is_string());
      const auto& items = body.at("collection").as_array();
      // An empty page fails wherever it appears; the walk may end only where next_href is null.
      ASSERT_FALSE(items.empty()) << "only the last page may end the walk";
      for (const auto& item : items) {
        const auto& o = item.as_object();
        EXPECT_EQ(o.at("kind"), "comment");
        EXPECT_EQ(o.at("track_id").as_int64(), id);
        EXPECT_TRUE(o.at("body").is_string());
        EXPECT_TRUE(o.at("created_at").is_string());
        EXPECT_TRUE(o.at("timestamp").is_int64() || o.at("timestamp").is_null());
        EXPECT_EQ(std::string(o.at("self").at("urn").as_string()),
                  "soundcloud:comments:" + std::to_string(o.at("id").as_int64()));
        EXPECT_EQ(o.at("user_id"), o.at("user").at("id"));
        EXPECT_TRUE(o.at("user").at("badges").is_object());
        EXPECT_TRUE(o.at("user").at("station_urn").is_string());
        EXPECT_TRUE(o.at("user").at("avatar_url").as_string().starts_with(origins().assets));
        // seen catches a comment repeated across pages, and its final size must equal
        // comment_count.
        EXPECT_TRUE(seen.insert(o.at("id").as_int64()).second) << "a comment came twice";
      }
      if (body.at("next_href").is_null()) break;
      const std::string next(body.at("next_href").as_string());
      // The next link must stay on the API origin and the same track, carry a numeric offset, the
      // same limit and the client id, and drop filter_replies.
      EXPECT_TRUE(next.starts_with(origins().api + "/tracks/" + ids + "/comments?")) << next;
      EXPECT_TRUE(std::regex_search(next, std::regex(R"([?&]offset=\d+(&|$))"))) << next;
      EXPECT_NE(next.find("limit=" + std::to_string(c.limit)), std::string::npos) << next;
      EXPECT_NE(next.find("client_id=" + client_id()), std::string::npos) << next;
      EXPECT_EQ(next.find("filter_replies"), std::string::npos) << next;
      // The bool adds 1 for each page shorter than limit that still has a next_href; the last page
      // is never counted, because the break comes first.
      short_pages_with_more += items.size() < c.limit;
      path = next;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
  }
  EXPECT_GT(short_pages_with_more, 0u) << "no short page named a next one";
}

TEST_F(MomentsTest, CommentsRefuseAndAnswerEmptyAsTheServiceDoes) {
  const auto tok = token();
  const auto comments = [](std::int64_t id) {
    return "/tracks/" + std::to_string(id) + "/comments";
  };
  const auto many = comments(example("many_comments"));
  struct Case {
    std::string what, path;
    int status;
    long items;  // -1: not checked
    bool more;
  };
  // Offset 9995 with limit 10 giving 5 items means many_comments holds 10 000 comments, so offset
  // 10000 lies exactly past the end. A limit of 0 is read as 1, and limits above 200 are capped.
  const std::vector<Case> cases = {
      {"unknown track", "/tracks/12345/comments", 404, -1, false},
      {"no comments", comments(example("without_comments")), 200, 0, false},
      {"not commentable", comments(example("not_commentable")), 200, 0, false},
      {"past the end", many + "?offset=10000", 200, 0, false},
      {"the last few", many + "?offset=9995&limit=10", 200, 5, false},
      {"limit 0 reads as 1", many + "?limit=0", 200, 1, true},
      {"limit capped at 200", many + "?limit=5000&offset=1000", 200, -1, true},
      {"bad limit", many + "?limit=ten", 400, -1, false},
      {"bad offset", many + "?offset=-1", 400, -1, false},
  };
  for (const auto& c : cases) {
    const auto reply = api(c.path, tok);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    // Only 200 replies have a collection to check.
    if (reply.status != 200) continue;
    const auto body = reply.json();
    const auto& items = body.at("collection").as_array();
    if (c.items >= 0) {
      EXPECT_EQ(static_cast<long>(items.size()), c.items) << c.what;
    }
    // The cap of 200 items is checked on every successful case, not just the one that asks for
    // 5000.
    EXPECT_LE(items.size(), 200u) << c.what;
    EXPECT_EQ(body.at("next_href").is_string(), c.more) << c.what;
  }
  // Each credential on its own is refused with 401.
  EXPECT_EQ(get(origins().api + many + "?client_id=" + client_id()).status, 401) << "no token";
  EXPECT_EQ(get(origins().api + many, {{"Authorization", "OAuth " + tok}}).status, 401)
      << "no client id";
}

}  // namespace
}  // namespace tolvena::standin::testing
