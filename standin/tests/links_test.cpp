// Links and private items against the running stand-in: "/resolve" for page
// URLs on the web origin and the service's site, the web origin's pages, and
// private tracks and playlists, which only their secret token opens.

#include <fmt/format.h>

#include <boost/json.hpp>

#include "standin_fixture.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

// "https://host:port/a/b" on the service's site instead.
std::string on_service_site(const std::string& link, const std::string& host) {
  return "https://" + host + link.substr(StandinTest::origins().web.size());
}

// Every character of `text` percent-encoded, as a link may arrive.
std::string percent_all(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += fmt::format("%{:02X}", c);
  return out;
}

std::string without_token(const std::string& link) {
  return link.substr(0, link.rfind('/'));
}

class LinksTest : public StandinTest {
 protected:
  Reply resolve(const std::string& url, const std::string& tok) {
    return api("/resolve?url=" + url_encode(url), tok);
  }
};

TEST_F(LinksTest, ResolveAnswersTheUserTrackOrPlaylistALinkNames) {
  const auto tok = token();
  const auto ex = examples();
  const auto& links = ex.at("links").as_object();
  auto link = [&](const char* name) {
    return std::string(links.at(name).as_string());
  };
  const auto track = link("track");
  const auto user = link("user");
  const auto user_permalink = user.substr(origins().web.size() + 1);
  const auto in_playlist = link("track_in_playlist");
  struct Case {
    const char* what;
    std::string url;
    const char* kind;       // nullptr: 404
    std::string permalink;  // the answer's permalink_url
  };
  const std::vector<Case> cases = {
      {"a user", user, "user", user},
      {"a track", track, "track", track},
      {"a playlist", link("playlist"), "playlist", link("playlist")},
      {"a track in a playlist", in_playlist, "track", in_playlist.substr(0, in_playlist.find('?'))},
      {"a track at a time", link("track_at_time"), "track", track},
      {"a trailing slash", track + "/", "track", track},
      {"the service's site", on_service_site(track, "soundcloud.com"), "track", track},
      {"www. with a share query",
       on_service_site(user, "www.soundcloud.com") + "?si=a1b2&utm_source=clipboard", "user", user},
      {"m. with a fragment", on_service_site(link("playlist"), "m.soundcloud.com") + "#t=0:10",
       "playlist", link("playlist")},
      {"percent-encoded", origins().web + "/" + percent_all(user_permalink), "user", user},
      {"a secret track", link("secret_track"), "track", link("secret_track")},
      {"a secret playlist", link("secret_playlist"), "playlist", link("secret_playlist")},
      {"a secret track without its token", without_token(link("secret_track")), nullptr, ""},
      {"a secret track with another token", without_token(link("secret_track")) + "/s-AAAAAAAAAAA",
       nullptr, ""},
      {"a secret playlist without its token", without_token(link("secret_playlist")), nullptr, ""},
      {"a public track with a token", track + "/s-AAAAAAAAAAA", nullptr, ""},
      {"an unknown track", link("unknown"), nullptr, ""},
      {"another host", "https://example.com" + user.substr(origins().web.size()), nullptr, ""},
      {"a look-alike host", on_service_site(user, "soundcloud.com.example.com"), nullptr, ""},
      {"the site's root", origins().web + "/", nullptr, ""},
      {"not a URL", "just some words", nullptr, ""},
  };
  for (const auto& c : cases) {
    const auto reply = resolve(c.url, tok);
    if (c.kind == nullptr) {
      EXPECT_EQ(reply.status, 404) << c.what << ": " << c.url;
      EXPECT_EQ(reply.body, "{}") << c.what;
      continue;
    }
    ASSERT_EQ(reply.status, 200) << c.what << ": " << c.url << ": " << reply.body;
    const auto body = reply.json();
    EXPECT_EQ(body.at("kind"), c.kind) << c.what;
    EXPECT_EQ(body.at("permalink_url"), c.permalink.c_str()) << c.what;
    if (std::string(c.kind) == "playlist") {
      EXPECT_TRUE(body.as_object().contains("tracks")) << c.what << ": the full playlist";
    }
    if (std::string(c.kind) == "user") {
      EXPECT_TRUE(body.as_object().contains("track_count")) << c.what << ": the full user";
    }
  }
  EXPECT_EQ(resolve(link("secret_track"), tok).json().at("id"), ex.at("secret_track"));
  EXPECT_EQ(resolve(user, tok).json().at("id"), ex.at("user_with_many_tracks"));

  const auto missing = api("/resolve", tok);
  EXPECT_EQ(missing.status, 400);
  EXPECT_TRUE(missing.json().at("error").is_string());
  EXPECT_EQ(resolve(user, "not-a-token").status, 401);
}

TEST_F(LinksTest, PrivateItemsOpenOnlyWithTheirTokenAndStayOutOfLists) {
  const auto tok = token();
  const auto ex = examples();
  const auto secret = ex.at("secret_track").as_int64();
  const auto secret_set = ex.at("secret_playlist").as_int64();
  const auto link = std::string(ex.at("links").at("secret_track").as_string());
  const auto token_of = [](const std::string& url) {
    return url.substr(url.rfind('/') + 1);
  };
  const auto key = token_of(link);
  const auto set_key = token_of(std::string(ex.at("links").at("secret_playlist").as_string()));

  for (const auto& [path, right] : std::vector<std::pair<std::string, std::string>>{
           {"/tracks/" + std::to_string(secret), key},
           {"/playlists/" + std::to_string(secret_set), set_key}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(api(path, tok).status, 404);
    EXPECT_EQ(api(path + "?secret_token=s-AAAAAAAAAAA", tok).status, 404);
    EXPECT_EQ(api(path + "?secret_token=" + (right == key ? set_key : key), tok).status, 404)
        << "another item's token";
    const auto open = api(path + "?secret_token=" + right, tok);
    ASSERT_EQ(open.status, 200);
    const auto body = open.json();
    EXPECT_EQ(body.at("sharing"), "private");
    EXPECT_EQ(body.at("public"), false);
    EXPECT_EQ(body.at("secret_token"), right.c_str());
  }
  const auto track = api("/tracks/" + std::to_string(secret) + "?secret_token=" + key, tok).json();
  EXPECT_EQ(track.at("permalink_url"), link.c_str());
  const auto owner = track.at("user").at("id").as_int64();
  const std::string title(track.at("title").as_string());

  const auto hls = ex.at("hls_aac").as_int64();
  const auto listed =
      api("/tracks?ids=" + std::to_string(secret) + "," + std::to_string(hls), tok).json();
  ASSERT_EQ(listed.as_array().size(), 1u);
  EXPECT_EQ(listed.as_array().front().at("id").as_int64(), hls);

  // Not in search, the owner's page, or the stream.
  auto contains = [&](const json::array& items, std::int64_t id, const char* kind) {
    return std::any_of(items.begin(), items.end(), [&](const json::value& v) {
      const auto& o = v.as_object();
      // Stream items hold theirs under "track" or "playlist"; search results are bare.
      const auto& item = o.contains(kind) ? o.at(kind).as_object() : o;
      return item.contains("kind") && item.at("kind") == kind && item.at("id").as_int64() == id;
    });
  };
  const auto found = api("/search/tracks?limit=200&q=" + url_encode(title), tok).json();
  EXPECT_FALSE(contains(found.at("collection").as_array(), secret, "track"));
  const auto sets = api("/search/playlists?limit=200&q=demos", tok).json();
  EXPECT_FALSE(contains(sets.at("collection").as_array(), secret_set, "playlist"));
  const auto owned = api("/users/" + std::to_string(owner) + "/tracks?limit=200", tok).json();
  EXPECT_FALSE(contains(owned.at("collection").as_array(), secret, "track"));
  const auto page = admin("GET", "/catalogue/users/" + std::to_string(owner));
  for (const auto& id : page.at("track_ids").as_array()) EXPECT_NE(id.as_int64(), secret);
  const auto stream = api("/stream?limit=200", tok).json();
  EXPECT_FALSE(contains(stream.at("collection").as_array(), secret, "track"));
  const auto listing = admin("GET", "/catalogue/tracks");
  for (const auto& t : listing.at("tracks").as_array()) {
    EXPECT_NE(t.at("id").as_int64(), secret) << "tests pick tracks from this list";
  }
}

TEST_F(LinksTest, EveryLinkIsAPageOnTheWebOrigin) {
  const auto ex = examples();
  const auto& links = ex.at("links").as_object();
  for (const char* name :
       {"user", "track", "playlist", "track_in_playlist", "secret_track", "secret_playlist"}) {
    const std::string link(links.at(name).as_string());
    const auto page = get(link);
    EXPECT_EQ(page.status, 200) << name << ": " << link;
    EXPECT_TRUE(page.header("Content-Type").starts_with("text/html")) << name;
    EXPECT_NE(page.body.find("<h1>"), std::string::npos) << name;
  }
  for (const auto& url : {std::string(links.at("unknown").as_string()),
                          without_token(std::string(links.at("secret_track").as_string())),
                          origins().web + "/no-such-user-anywhere", origins().web + "/a/b/c/d/e"}) {
    EXPECT_EQ(get(url).status, 404) << url;
  }
  EXPECT_EQ(get(origins().web + "/signin").status, 200) << "the sign-in page still comes first";
}

}  // namespace
}  // namespace tolvena::standin::testing
