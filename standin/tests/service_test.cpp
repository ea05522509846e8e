// The web origin, the API's refusals, search, writes, sign-in, the admin token
// and the release manifest, over real HTTPS on loopback.

#include <boost/json.hpp>
#include <regex>
#include <set>

#include "standin_fixture.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

class ServiceTest : public StandinTest {
 protected:
  // The script URLs the home page names, found the way the client finds them.
  std::vector<std::string> bundle_urls() {
    const auto home = get(origins().web + "/");
    EXPECT_EQ(home.status, 200);
    std::string host = origins().assets.substr(origins().assets.find("://") + 3);
    host = std::regex_replace(host, std::regex(R"(\.)"), R"(\.)");
    const std::regex locator("src=\"(https:\\/\\/" + host + "\\/assets\\/.*\\.js)\"");
    std::vector<std::string> urls;
    for (std::sregex_iterator it(home.body.begin(), home.body.end(), locator), end; it != end;
         ++it) {
      urls.push_back((*it)[1]);
    }
    return urls;
  }

  // The index of the bundle carrying `client_id:"…"`, and the id.
  std::pair<int, std::string> id_in_bundles() {
    const std::regex extractor(R"re(client_id:"([^"]+)")re");
    const auto urls = bundle_urls();
    int found_at = -1;
    std::string id;
    for (std::size_t i = 0; i < urls.size(); ++i) {
      const auto bundle = get(urls[i]);
      EXPECT_EQ(bundle.status, 200) << urls[i];
      std::smatch m;
      if (std::regex_search(bundle.body, m, extractor)) {
        EXPECT_EQ(found_at, -1) << "two bundles carry an id";
        found_at = static_cast<int>(i);
        id = m[1];
      }
    }
    return {found_at, id};
  }
};

TEST_F(ServiceTest, HomePageNamesSeveralBundlesAndALaterOneCarriesTheClientId) {
  EXPECT_GE(bundle_urls().size(), 3u);
  const auto [index, id] = id_in_bundles();
  EXPECT_GT(index, 0) << "the id is not in the first bundle";
  EXPECT_EQ(id, client_id());
}

TEST_F(ServiceTest, ApiRefusesUnknownClientsAndMissingOrBadTokens) {
  const auto tok = token();
  const auto expired =
      std::string(admin("POST", "/token", R"({"ttl_s":0})").at("token").as_string());
  const auto id = client_id();
  struct Case {
    const char* what;
    std::string query;
    std::string authorization;
    int status;
  };
  const std::vector<Case> cases = {
      {"no client id", "", "OAuth " + tok, 401},
      {"unknown client id", "?client_id=nope", "OAuth " + tok, 401},
      {"no token", "?client_id=" + id, "", 401},
      {"unknown token", "?client_id=" + id, "OAuth 2-000-1-nope", 401},
      {"expired token", "?client_id=" + id, "OAuth " + expired, 401},
      {"wrong scheme", "?client_id=" + id, "Bearer " + tok, 401},
      {"both right", "?client_id=" + id, "OAuth " + tok, 200},
  };
  for (const auto& c : cases) {
    httplib::Headers headers;
    if (!c.authorization.empty()) headers.emplace("Authorization", c.authorization);
    const auto reply = get(origins().api + "/me" + c.query, headers);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
  }
  // Revoked tokens stop working at once.
  admin("POST", "/token/revoke", json::serialize(json::object{{"token", tok}}));
  EXPECT_EQ(api("/me", tok).status, 401);
}

TEST_F(ServiceTest, RotatingTheClientIdRefusesTheOldOneAndMovesTheBundles) {
  const auto tok = token();
  const auto old_id = client_id();
  const auto old_bundles = bundle_urls();
  const auto rotated = admin("POST", "/client-id/rotate");
  const std::string new_id(rotated.at("client_id").as_string());
  ASSERT_NE(new_id, old_id);
  EXPECT_EQ(
      get(origins().api + "/me?client_id=" + old_id, {{"Authorization", "OAuth " + tok}}).status,
      401);
  EXPECT_EQ(api("/me", tok).status, 200);
  EXPECT_EQ(id_in_bundles().second, new_id);
  EXPECT_NE(bundle_urls(), old_bundles);
}

TEST_F(ServiceTest, SearchMatchesTitlesAndArtistsAndMixesKinds) {
  const auto tok = token();
  // An artist's name finds the artist and their tracks.
  const auto track =
      api("/tracks/" + std::to_string(examples().at("hls_aac").as_int64()), tok).json();
  const std::string artist(track.at("user").at("username").as_string());
  const auto by_artist = api("/search?q=" + url_encode(artist) + "&limit=200", tok);
  ASSERT_EQ(by_artist.status, 200);
  std::set<std::string> kinds;
  bool found_track = false;
  const auto artist_results = by_artist.json();
  for (const auto& item : artist_results.at("collection").as_array()) {
    kinds.insert(std::string(item.at("kind").as_string()));
    found_track = found_track || (item.at("kind") == "track" && item.at("id") == track.at("id"));
  }
  EXPECT_TRUE(kinds.contains("user"));
  EXPECT_TRUE(found_track);

  // A common title word on the client's path mixes users, tracks and playlists.
  std::set<std::string> mixed;
  for (const char* word : {"midnight", "golden", "blue", "velvet", "neon"}) {
    const auto page = api(std::string("/search/tracks?limit=200&q=") + word, tok).json();
    EXPECT_TRUE(page.as_object().contains("total_results"));
    EXPECT_TRUE(std::string(page.at("query_urn").as_string()).starts_with("soundcloud:search:"));
    for (const auto& item : page.at("collection").as_array()) {
      mixed.insert(std::string(item.at("kind").as_string()));
    }
  }
  EXPECT_TRUE(mixed.contains("track"));
  EXPECT_TRUE(mixed.contains("playlist"));

  const auto paged = api("/search/tracks?q=e&limit=5", tok).json();
  ASSERT_TRUE(paged.at("next_href").is_string());
  EXPECT_NE(std::string(paged.at("next_href").as_string()).find("offset=5"), std::string::npos);
  EXPECT_EQ(api("/search/tracks?q=zzzqqq", tok).json().at("collection").as_array().size(), 0u);
}

TEST_F(ServiceTest, LikeAndRepostWritesShowInLaterReads) {
  const auto tok = token();
  const auto me = api("/me", tok).json().at("id").as_int64();
  const auto id = examples().at("not_liked").as_int64();
  const auto likes_count = [&] {
    return api("/tracks/" + std::to_string(id), tok).json().at("likes_count").as_int64();
  };
  const auto count_before = likes_count();
  const httplib::Headers auth = {{"Authorization", "OAuth " + tok}};
  const auto write = [&](const std::string& method, const std::string& path) {
    return send(method, origins().api + path + "?client_id=" + client_id(),
                method == "PUT" ? "{}" : "", auth)
        .status;
  };
  const auto like_path = "/users/" + std::to_string(me) + "/track_likes/" + std::to_string(id);
  const auto first_like = [&] {
    const auto page = api("/users/" + std::to_string(me) + "/likes?limit=5", tok).json();
    return page.at("collection").as_array().at(0).at("track").at("id").as_int64();
  };

  EXPECT_EQ(write("PUT", like_path), 201);
  EXPECT_EQ(write("PUT", like_path), 200) << "liking again changes nothing";
  EXPECT_EQ(first_like(), id);
  EXPECT_EQ(likes_count(), count_before + 1);
  EXPECT_EQ(write("DELETE", like_path), 200);
  EXPECT_NE(first_like(), id);
  EXPECT_EQ(likes_count(), count_before);
  EXPECT_EQ(write("DELETE", like_path), 404) << "nothing left to unlike";

  EXPECT_EQ(write("PUT", "/users/1/track_likes/" + std::to_string(id)), 403) << "another user";
  EXPECT_EQ(write("PUT", "/users/" + std::to_string(me) + "/track_likes/999"), 404);

  const auto repost_path = "/me/track_reposts/" + std::to_string(id);
  EXPECT_EQ(write("PUT", repost_path), 201);
  const auto reposts =
      api("/stream/users/" + std::to_string(me) + "/reposts?limit=200", tok).json();
  const auto& first = reposts.at("collection").as_array().at(0);
  EXPECT_EQ(first.at("type"), "track-repost");
  EXPECT_EQ(first.at("track").at("id").as_int64(), id);
  EXPECT_EQ(write("DELETE", repost_path), 200);
}

TEST_F(ServiceTest, ReadsHaveTheServiceShapes) {
  const auto tok = token();
  const auto ex = examples();
  // Tracks by id: a bare array, unknown ids left out, not in the request's order.
  std::vector<std::int64_t> asked;
  for (const char* k :
       {"hls_aac", "progressive_mp3", "drm_only", "preview_only", "blocked", "liked"}) {
    asked.push_back(ex.at(k).as_int64());
  }
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  std::string ids;
  for (auto id : asked) ids += std::to_string(id) + ",";
  const auto tracks = api("/tracks?ids=" + ids + "7", tok);
  ASSERT_EQ(tracks.status, 200);
  std::vector<std::int64_t> got;
  const auto track_list = tracks.json();
  for (const auto& t : track_list.as_array()) got.push_back(t.at("id").as_int64());
  EXPECT_EQ(got.size(), asked.size());
  EXPECT_NE(got, asked);
  EXPECT_EQ(api("/tracks?ids=1,x", tok).status, 400);

  EXPECT_EQ(api("/tracks/12345", tok).status, 404);
  const auto unknown = api("/no/such/path", tok);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "{}");

  const auto stream = api("/stream?limit=50&offset=0", tok).json();
  std::set<std::string> types;
  for (const auto& item : stream.at("collection").as_array()) {
    types.insert(std::string(item.at("type").as_string()));
    EXPECT_TRUE(item.as_object().contains("uuid"));
  }
  EXPECT_EQ(types, (std::set<std::string>{"track", "track-repost", "playlist", "playlist-repost"}));

  const auto library = api("/me/library/all?limit=200", tok).json();
  bool system = false, user = false;
  for (const auto& item : library.at("collection").as_array()) {
    system = system || item.as_object().contains("system_playlist");
    user = user || item.as_object().contains("playlist");
  }
  EXPECT_TRUE(system && user);
  const auto urn = std::string(ex.at("system_playlist").as_string());
  EXPECT_EQ(api("/system-playlists/" + urn, tok).json().at("urn"), urn.c_str());
  EXPECT_FALSE(api("/playlists/" + std::to_string(ex.at("playlist").as_int64()), tok)
                   .json()
                   .at("tracks")
                   .as_array()
                   .empty());
}

// What autoplay reads: the same answer every time, tracks of the same genre
// or artist, none for some tracks, and 404 for an unknown one.
TEST_F(ServiceTest, RelatedTracksAreFixedByGenreAndArtistAndSometimesNone) {
  const auto tok = token();
  const auto ex = examples();
  const auto seed = ex.at("with_related").as_int64();
  const auto path = "/tracks/" + std::to_string(seed) + "/related?limit=5";
  const auto first = api(path, tok);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(api(path, tok).body, first.body);
  const auto body = first.json().as_object();
  EXPECT_EQ(body.at("variant"), "sim_sounds_v3");
  const auto& related = body.at("collection").as_array();
  ASSERT_EQ(related.size(), 5u);
  const auto track = api("/tracks/" + std::to_string(seed), tok).json();
  for (const auto& t : related) {
    EXPECT_NE(t.at("id").as_int64(), seed);
    EXPECT_TRUE(t.at("genre") == track.at("genre") ||
                t.at("user").at("id") == track.at("user").at("id"))
        << t.at("id").as_int64();
  }
  const auto none =
      api("/tracks/" + std::to_string(ex.at("without_related").as_int64()) + "/related", tok);
  ASSERT_EQ(none.status, 200);
  EXPECT_TRUE(none.json().at("collection").as_array().empty());
  EXPECT_EQ(api("/tracks/12345/related", tok).status, 404);
}

TEST_F(ServiceTest, SignInPageSetsTheTokenCookieWithAnExpiryAndRedirects) {
  const auto page = get(origins().web + "/signin");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form method=\"post\" action=\"/signin\">"), std::string::npos);
  EXPECT_NE(page.body.find("window.open('/signin/popup"), std::string::npos);
  EXPECT_EQ(get(origins().web + "/signin/popup").status, 200);

  auto web = client(origins().web);
  const auto refused =
      web->Post("/signin", "email=a%40b.c&password=", "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_FALSE(refused->has_header("Set-Cookie"));

  for (const char* path : {"/signin", "/signin/popup"}) {
    const auto res =
        web->Post(path, "email=a%40b.c&password=pw", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    std::string token_cookie;
    std::set<std::string> names;
    for (std::size_t i = 0; i < res->get_header_value_count("Set-Cookie"); ++i) {
      const auto c = res->get_header_value("Set-Cookie", i);
      names.insert(c.substr(0, c.find('=')));
      if (c.starts_with("oauth_token=")) token_cookie = c;
    }
    EXPECT_GE(names.size(), 3u) << path;
    ASSERT_FALSE(token_cookie.empty()) << path;
    EXPECT_NE(token_cookie.find("; Expires="), std::string::npos);
    EXPECT_NE(token_cookie.find("; Path=/"), std::string::npos);
    if (std::string(path) == "/signin") {
      EXPECT_EQ(res->status, 302);
      EXPECT_EQ(res->get_header_value("Location"), "/");
    }
    const auto tok = token_cookie.substr(12, token_cookie.find(';') - 12);
    EXPECT_EQ(api("/me", tok).status, 200) << "the cookie's token works on the API";
  }
}

TEST_F(ServiceTest, AdminTokenComesWithItsExpiryAndTheSignInCookies) {
  const auto issued = admin("POST", "/token", R"({"ttl_s":3600})");
  const auto expires = issued.at("expires_unix").as_int64();
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  EXPECT_NEAR(static_cast<double>(expires - now), 3600.0, 60.0);
  EXPECT_TRUE(std::string(issued.at("expires").as_string()).ends_with("Z"));
  bool token_cookie = false;
  for (const auto& c : issued.at("cookies").as_array()) {
    // The credential store's cookie record: five members in this order.
    const auto& o = c.as_object();
    ASSERT_EQ(o.size(), 5u);
    EXPECT_EQ(std::string(o.begin()->key()), "name");
    if (o.at("name") == "oauth_token") {
      token_cookie = true;
      EXPECT_EQ(o.at("value"), issued.at("token"));
      EXPECT_EQ(o.at("expires").as_int64(), expires);
    }
  }
  EXPECT_TRUE(token_cookie);
  EXPECT_EQ(api("/me", std::string(issued.at("token").as_string())).status, 200);
}

TEST_F(ServiceTest, ReleaseManifestFollowsTheAdminSettings) {
  auto manifest = get(origins().updates + "/latest.json");
  ASSERT_EQ(manifest.status, 200);
  auto m = manifest.json();
  EXPECT_EQ(m.at("version"), "0.2.0");
  EXPECT_TRUE(std::string(m.at("url").as_string()).starts_with(origins().updates));
  EXPECT_TRUE(m.at("downloads").as_object().contains("linux"));
  EXPECT_EQ(get(std::string(m.at("url").as_string())).status, 200);

  admin(
      "PUT", "/release",
      R"({"version":"v1.4.0","url":"http://plain.example/x","downloads":{"macos":"https://d/m"}})");
  m = get(origins().updates + "/latest.json").json();
  EXPECT_EQ(m.at("version"), "v1.4.0");
  EXPECT_EQ(m.at("url"), "http://plain.example/x");
  EXPECT_EQ(m.at("downloads").at("macos"), "https://d/m");
  admin("PUT", "/release", R"({})");
  EXPECT_EQ(send("PUT", origins().admin + "/release", R"({"version":3})").status, 400);
}

}  // namespace
}  // namespace tolvena::standin::testing
