// The signed-in user's playlist writes against the running stand-in: a new
// playlist in every read, updates that replace only what they name, deletes,
// the refusals that change nothing, faults on the write routes and the
// request log's copy of each write's body.

#include <boost/json.hpp>
#include <chrono>
#include <set>
#include <thread>

#include "standin_fixture.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

std::vector<std::int64_t> ids_of(const json::array& items) {
  std::vector<std::int64_t> out;
  // Items may be bare ids or objects holding an id, so one helper reads track lists, playlist
  // lists and id arrays.
  for (const auto& item : items)
    out.push_back(item.is_object() ? item.at("id").as_int64() : item.as_int64());
  return out;
}

// Wraps the members under a playlist key, which is the shape the write routes read.
std::string playlist_body(json::object members) {
  return json::serialize(json::object{{"playlist", std::move(members)}});
}

json::array id_list(std::initializer_list<std::int64_t> ids) {
  json::array out;
  for (auto id : ids) out.push_back(id);
  return out;
}

class PlaylistsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    tok_ = token();
    const auto ex = examples();
    tracks_ = ids_of(ex.at("addable_tracks").as_array());
    // An ASSERT in SetUp stops the test before its body runs if the example does not hold exactly
    // ten tracks.
    ASSERT_EQ(tracks_.size(), 10u);
    me_ = api("/me", tok_).json().as_object();
  }

  // The body defaults to empty for DELETE.
  Reply write(const std::string& method, const std::string& path, const std::string& body = "") {
    return send(method, origins().api + path + "?client_id=" + client_id(), body,
                {{"Authorization", "OAuth " + tok_}});
  }
  json::object create(json::object members) {
    const auto reply = write("POST", "/playlists", playlist_body(std::move(members)));
    EXPECT_EQ(reply.status, 201) << reply.body;
    // A failed create returns an empty object, so callers check empty() before reading any id.
    return reply.status == 201 ? reply.json().as_object() : json::object{};
  }
  void remove(std::int64_t id) {
    EXPECT_EQ(write("DELETE", "/playlists/" + std::to_string(id)).status, 200) << id;
  }
  Reply read(std::int64_t id, const std::string& query = "") {
    return api("/playlists/" + std::to_string(id) + query, tok_);
  }
  // The playlists of the library in its order.
  std::vector<json::object> library() {
    std::vector<json::object> out;
    // With limit 200 the whole library is expected on one page. The null next_href shows that
    // nothing was cut off.
    const auto page = api("/me/library/all?limit=200", tok_).json();
    EXPECT_TRUE(page.at("next_href").is_null());
    for (const auto& item : page.at("collection").as_array()) {
      // Library entries without a playlist member are skipped.
      if (const auto* p = item.as_object().if_contains("playlist")) out.push_back(p->as_object());
    }
    return out;
  }
  std::vector<std::int64_t> library_ids() {
    std::vector<std::int64_t> out;
    for (const auto& p : library()) out.push_back(p.at("id").as_int64());
    return out;
  }
  json::value admin_playlist(std::int64_t id) {
    return admin("GET", "/catalogue/playlists/" + std::to_string(id));
  }
  std::vector<std::int64_t> public_sets() {
    // The public route for the user's sets, so private playlists never appear in it.
    const auto page =
        api("/users/" + std::to_string(me_id()) + "/playlists_without_albums?limit=200", tok_);
    return ids_of(page.json().at("collection").as_array());
  }
  Reply resolve(const json::value& url) {
    // The URL is percent-encoded because it travels as a query value.
    return api("/resolve?url=" + url_encode(std::string(url.as_string())), tok_);
  }
  // q is sent as given, so callers must encode it, for example short%20lived.
  std::vector<std::int64_t> search(const std::string& q) {
    return ids_of(
        api("/search/playlists?limit=50&q=" + q, tok_).json().at("collection").as_array());
  }
  std::int64_t me_id() const { return me_.at("id").as_int64(); }

  std::string tok_;
  std::vector<std::int64_t> tracks_;  // public, in no playlist of the user's
  json::object me_;
};

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(PlaylistsTest, CreatedPlaylistShowsInEveryRead) {
  const auto& t = tracks_;
  // Tracks as ids or as objects with one: either is taken.
  json::array sent = {t[0], json::object{{"id", t[1]}}, t[2]};
  const auto made =
      create({{"title", "Zorblax Quintet 🎛"}, {"sharing", "public"}, {"tracks", sent}});
  ASSERT_FALSE(made.empty());
  const auto id = made.at("id").as_int64();
  EXPECT_EQ(made.at("kind"), "playlist");
  EXPECT_EQ(made.at("user_id").as_int64(), me_id());
  EXPECT_EQ(made.at("user").at("id").as_int64(), me_id());
  EXPECT_EQ(made.at("title"), "Zorblax Quintet 🎛");
  EXPECT_EQ(made.at("sharing"), "public");
  // A public playlist reports public true and a null secret_token.
  EXPECT_EQ(made.at("public"), true);
  EXPECT_TRUE(made.at("secret_token").is_null());
  EXPECT_EQ(made.at("is_album"), false);
  EXPECT_EQ(made.at("set_type"), "");
  EXPECT_EQ(made.at("track_count").as_int64(), 3);
  EXPECT_EQ(ids_of(made.at("tracks").as_array()), (std::vector{t[0], t[1], t[2]}));
  // The permalink is traced from the title: Zorblax Quintet 🎛 becomes zorblax-quintet,
  // lower-cased, with the space turned to a hyphen and the emoji dropped.
  EXPECT_EQ(made.at("permalink"), "zorblax-quintet");
  EXPECT_EQ(
      made.at("permalink_url"),
      (origins().web + "/" + std::string(me_.at("permalink").as_string()) + "/sets/zorblax-quintet")
          .c_str());
  // A playlist's artwork is the first track's artwork.
  EXPECT_EQ(made.at("artwork_url"),
            api("/tracks/" + std::to_string(t[0]), tok_).json().at("artwork_url"));
  EXPECT_EQ(made.at("created_at"), made.at("last_modified"));

  // Every read shows it.
  EXPECT_EQ(read(id).json(), json::value(made));
  const auto listed = library();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front().at("id").as_int64(), id) << "a new playlist comes first";
  EXPECT_EQ(listed.front().at("track_count").as_int64(), 3);
  // The admin view of a playlist holds only its id, title, sharing and track_ids.
  EXPECT_EQ(admin_playlist(id), (json::value{{"id", id},
                                             {"title", "Zorblax Quintet 🎛"},
                                             {"sharing", "public"},
                                             {"track_ids", id_list({t[0], t[1], t[2]})}}));
  // The newest playlist heads both the public sets and the admin playlist_ids.
  EXPECT_EQ(public_sets().front(), id);
  EXPECT_EQ(
      ids_of(
          admin("GET", "/catalogue/users/" + std::to_string(me_id())).at("playlist_ids").as_array())
          .front(),
      id);
  EXPECT_EQ(resolve(made.at("permalink_url")).json().at("id").as_int64(), id);
  EXPECT_EQ(search("zorblax"), (std::vector{id}));
  // The web origin serves a page for the playlist's permalink_url.
  EXPECT_EQ(get(std::string(made.at("permalink_url").as_string())).status, 200) << "its page";

  // A private one of the same name: its own permalink, a secret, and only its owner's lists.
  const auto counts = api("/me", tok_).json();
  const auto hidden = create({{"title", "Zorblax Quintet 🎛"}, {"sharing", "private"}});
  ASSERT_FALSE(hidden.empty());
  const auto hidden_id = hidden.at("id").as_int64();
  EXPECT_NE(hidden_id, id);
  // A second playlist with the same title gets the suffix -1, even when it is private.
  EXPECT_EQ(hidden.at("permalink"), "zorblax-quintet-1");
  EXPECT_EQ(hidden.at("public"), false);
  EXPECT_TRUE(hidden.at("tracks").as_array().empty());
  EXPECT_TRUE(hidden.at("artwork_url").is_null());
  const std::string secret(hidden.at("secret_token").as_string());
  // The secret is s- followed by 11 characters, 13 in all, and the permalink_url ends with it.
  EXPECT_TRUE(secret.starts_with("s-") && secret.size() == 13u) << secret;
  EXPECT_TRUE(std::string(hidden.at("permalink_url").as_string()).ends_with("/" + secret));
  EXPECT_EQ(read(hidden_id).status, 200) << "its owner reads it without the secret";
  EXPECT_EQ(library_ids().at(0), hidden_id);
  EXPECT_EQ(library_ids().at(1), id);
  EXPECT_FALSE(contains(public_sets(), hidden_id));
  // Search leaves out the private playlist and still finds only the public one.
  EXPECT_EQ(search("zorblax"), (std::vector{id}));
  EXPECT_EQ(resolve(hidden.at("permalink_url")).json().at("id").as_int64(), hidden_id);
  const auto after = api("/me", tok_).json();
  // A private playlist raises private_playlists_count but leaves playlist_count unchanged.
  EXPECT_EQ(after.at("private_playlists_count").as_int64(),
            counts.at("private_playlists_count").as_int64() + 1);
  EXPECT_EQ(after.at("playlist_count"), counts.at("playlist_count"));

  remove(id);
  remove(hidden_id);
}

TEST_F(PlaylistsTest, UpdateReplacesWhatItNamesAndKeepsTheRest) {
  const auto& t = tracks_;
  const auto made = create({{"title", "Reorder me"}, {"tracks", id_list({t[0], t[1], t[2]})}});
  ASSERT_FALSE(made.empty());
  const auto id = made.at("id").as_int64();
  const auto path = "/playlists/" + std::to_string(id);

  struct Step {
    const char* what;
    json::object members;
    std::string title, sharing;
    std::vector<std::int64_t> tracks;
  };
  // The steps run in order on one playlist, so each expected title, sharing and track list carries
  // over whatever earlier steps left.
  const std::vector<Step> steps = {
      {"the whole list, in its order, duplicates kept",
       {{"tracks", id_list({t[2], t[0], t[0], t[3]})}},
       "Reorder me",
       "public",
       {t[2], t[0], t[0], t[3]}},
      {"a new title only", {{"title", "Renamed"}}, "Renamed", "public", {t[2], t[0], t[0], t[3]}},
      {"private", {{"sharing", "private"}}, "Renamed", "private", {t[2], t[0], t[0], t[3]}},
      {"public again and a title",
       {{"sharing", "public"}, {"title", "Back"}},
       "Back",
       "public",
       {t[2], t[0], t[0], t[3]}},
      {"as many tracks as a playlist holds",
       {{"tracks", json::array(500, json::value(t[4]))}},
       "Back",
       "public",
       std::vector<std::int64_t>(500, t[4])},
      {"no tracks", {{"tracks", json::array{}}}, "Back", "public", {}},
  };
  // Timestamps of one format compare as strings, so each write must move last_modified strictly
  // forward.
  auto last_modified = std::string(made.at("last_modified").as_string());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto reply = write("PUT", path, playlist_body(step.members));
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto p = reply.json();
    EXPECT_EQ(p.at("title"), step.title.c_str());
    EXPECT_EQ(p.at("sharing"), step.sharing.c_str());
    EXPECT_EQ(p.at("secret_token").is_null(), step.sharing == "public");
    // A rename keeps the permalink, so reorder-me stays from the first title.
    EXPECT_EQ(p.at("permalink"), "reorder-me") << "a rename keeps the link";
    EXPECT_EQ(ids_of(p.at("tracks").as_array()), step.tracks);
    EXPECT_EQ(p.at("track_count").as_int64(), static_cast<std::int64_t>(step.tracks.size()));
    EXPECT_EQ(ids_of(admin_playlist(id).at("track_ids").as_array()), step.tracks);
    EXPECT_EQ(read(id).json(), p) << "a later read shows the write";
    const std::string modified(p.at("last_modified").as_string());
    EXPECT_GT(modified, last_modified) << "last_modified moves with every write";
    last_modified = modified;
    // A private playlist's page needs its secret; a public one opens as before.
    const auto public_url =
        origins().web + "/" + std::string(me_.at("permalink").as_string()) + "/sets/reorder-me";
    // The public URL has no secret, so it resolves only while the playlist is public.
    EXPECT_EQ(resolve(json::value(public_url)).status, step.sharing == "public" ? 200 : 404);
    EXPECT_EQ(contains(public_sets(), id), step.sharing == "public");
    EXPECT_EQ(library().front().at("title"), step.title.c_str());
  }
  remove(id);

  // One of the catalogue's own: the library shows the change. Its tracks
  // deleted since they were added may stay (this one holds one), and it goes
  // back whole.
  const auto own = examples().at("own_playlist").as_int64();
  const auto before = read(own).json();
  auto old_ids = admin_playlist(own).at("track_ids").as_array();
  // This precondition confirms that the example playlist still lists a track that now returns 404.
  EXPECT_TRUE(std::any_of(old_ids.begin(), old_ids.end(), [&](const json::value& v) {
    return api("/tracks/" + std::to_string(v.as_int64()), tok_).status == 404;
  })) << "no deleted track in the example";
  // The update sends the old list, deleted track included, plus one addable track, and is
  // accepted.
  auto more = old_ids;
  more.push_back(t[5]);
  const auto renamed = write("PUT", "/playlists/" + std::to_string(own),
                             playlist_body({{"title", "Mine, renamed"}, {"tracks", more}}));
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  bool shown = false;
  for (const auto& p : library()) {
    if (p.at("id").as_int64() != own) continue;
    shown = true;
    EXPECT_EQ(p.at("title"), "Mine, renamed");
    EXPECT_EQ(p.at("track_count").as_int64(), static_cast<std::int64_t>(more.size()));
  }
  EXPECT_TRUE(shown);
  const auto restored = write("PUT", "/playlists/" + std::to_string(own),
                              playlist_body({{"title", before.at("title")}, {"tracks", old_ids}}));
  ASSERT_EQ(restored.status, 200) << restored.body;
  // Putting back the old list restores track_ids exactly, the deleted track's id among them.
  EXPECT_EQ(admin_playlist(own).at("track_ids").as_array(), old_ids);
  EXPECT_EQ(read(own).json().at("title"), before.at("title"));
}

TEST_F(PlaylistsTest, DeletedPlaylistIsGoneFromEveryRead) {
  const auto made = create({{"title", "Short lived"}, {"tracks", id_list({tracks_[0]})}});
  ASSERT_FALSE(made.empty());
  const auto id = made.at("id").as_int64();
  const auto path = "/playlists/" + std::to_string(id);
  const auto deleted = write("DELETE", path);
  EXPECT_EQ(deleted.status, 200);
  // A successful delete replies with an empty object.
  EXPECT_EQ(deleted.body, "{}");
  const auto gone = read(id);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "{}");
  EXPECT_FALSE(contains(library_ids(), id));
  EXPECT_FALSE(contains(public_sets(), id));
  EXPECT_EQ(resolve(made.at("permalink_url")).status, 404);
  // Search must not find the deleted playlist, with its title percent-encoded.
  EXPECT_TRUE(search("short%20lived").empty());
  // Sent directly so the admin 404 status can be read.
  EXPECT_EQ(send("GET", origins().admin + "/catalogue/playlists/" + std::to_string(id)).status,
            404);
  EXPECT_EQ(write("DELETE", path).status, 404) << "deleted once";
  // An update to a deleted playlist also gets 404.
  EXPECT_EQ(write("PUT", path, playlist_body({{"title", "Back?"}})).status, 404);

  // One of the catalogue's goes too, until the catalogue is made anew.
  const auto own = examples().at("own_private_playlist").as_int64();
  ASSERT_TRUE(contains(library_ids(), own));
  EXPECT_EQ(write("DELETE", "/playlists/" + std::to_string(own)).status, 200);
  EXPECT_FALSE(contains(library_ids(), own));
  EXPECT_EQ(read(own).status, 404);
  // Once deleted, the examples no longer name this playlist as the own private one.
  EXPECT_NE(examples().at("own_private_playlist"), json::value(own));
  // Remaking the catalogue discards the writes, so the playlist and its example entry come back.
  admin("POST", "/catalogue", "{}");
  EXPECT_TRUE(contains(library_ids(), own)) << "a new catalogue drops the writes";
  EXPECT_EQ(examples().at("own_private_playlist"), json::value(own));
}

TEST_F(PlaylistsTest, RefusedWritesChangeNothing) {
  const auto ex = examples();
  const auto own = ex.at("own_playlist").as_int64();
  const auto others = ex.at("others_playlist").as_int64();
  const auto secret_track = ex.at("secret_track").as_int64();
  // 12345 is taken to name no track.
  const auto unknown_track = std::int64_t{12345};
  const auto own_path = "/playlists/" + std::to_string(own);
  // Builds a title of n é characters, which is 2n bytes, so limits are checked in characters.
  const auto title = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "é";  // two bytes, one character
    return s;
  };
  // A title of exactly 100 characters is accepted, and the playlist is deleted again at once.
  const auto longest = create({{"title", title(100)}});
  ASSERT_FALSE(longest.empty()) << "100 characters are allowed";
  remove(longest.at("id").as_int64());

  struct Refusal {
    const char* what;
    std::string method, path, body;
    int status;
    std::string reason;  // part of the error message; "" for a bare `{}`
  };
  const auto with = [](json::object m) {
    return playlist_body(std::move(m));
  };
  std::vector<Refusal> refusals;
  // Each content refusal is checked for both create and update, with 400 for a body that fails to
  // parse and 422 for one that parses but breaks a rule.
  for (const auto& [method, path] :
       {std::pair<std::string, std::string>{"POST", "/playlists"}, {"PUT", own_path}}) {
    auto add = [&](const char* what, std::string body, int status, std::string reason) {
      refusals.push_back({what, method, path, std::move(body), status, std::move(reason)});
    };
    add("not JSON", "{\"playlist\": {", 400, "not JSON");
    add("no playlist object", R"({"title":"x"})", 400, "playlist");
    add("playlist not an object", R"({"playlist":"x"})", 400, "playlist");
    add("a blank title", with({{"title", " \t "}}), 422, "title");
    add("a title of 101 characters", with({{"title", title(101)}}), 422, "title");
    add("a title that is not text", with({{"title", 7}}), 422, "title");
    add("unknown sharing", with({{"title", "x"}, {"sharing", "friends"}}), 422, "sharing");
    // The error message names the id of the rejected track.
    add("an unknown track", with({{"title", "x"}, {"tracks", id_list({unknown_track})}}), 422,
        std::to_string(unknown_track));
    add("someone else's private track", with({{"title", "x"}, {"tracks", id_list({secret_track})}}),
        422, std::to_string(secret_track));
    add("a track that is not an id", with({{"title", "x"}, {"tracks", json::array{"12"}}}), 422,
        "tracks");
    add("tracks that are not a list", with({{"title", "x"}, {"tracks", 5}}), 422, "tracks");
    add("501 tracks", with({{"title", "x"}, {"tracks", json::array(501, json::value(tracks_[0]))}}),
        422, "at most 500");
  }
  // Only creating requires a title, so this refusal is for POST alone.
  refusals.push_back({"creating without a title", "POST", "/playlists",
                      with({{"tracks", id_list({tracks_[0]})}}), 422, "title"});
  const auto valid = with({{"title", "Taken over"}});
  const auto system = "/playlists/" + std::string(ex.at("system_playlist").as_string());
  refusals.push_back({"changing someone else's", "PUT", "/playlists/" + std::to_string(others),
                      valid, 403, "own"});
  refusals.push_back({"deleting someone else's", "DELETE", "/playlists/" + std::to_string(others),
                      "", 403, "own"});
  refusals.push_back({"changing a system playlist", "PUT", system, valid, 403, "system"});
  refusals.push_back({"deleting a system playlist", "DELETE", system, "", 403, "system"});
  refusals.push_back({"changing an unknown one", "PUT", "/playlists/1", valid, 404, ""});
  refusals.push_back({"deleting an unknown one", "DELETE", "/playlists/1", "", 404, ""});
  // Ownership is checked before content: another user's playlist with an empty title still gets
  // 403, not 422.
  refusals.push_back({"someone else's with a bad title", "PUT",
                      "/playlists/" + std::to_string(others), with({{"title", ""}}), 403, "own"});

  // Snapshots taken before any refusal. Every refusal is compared against them, so a change from
  // any single refusal is caught at that step.
  const auto own_before = read(own).body;
  const auto others_before = read(others).body;
  const auto library_before = library_ids();
  for (const auto& r : refusals) {
    SCOPED_TRACE(std::string(r.what) + ": " + r.method + " " + r.path);
    const auto reply = write(r.method, r.path, r.body);
    EXPECT_EQ(reply.status, r.status) << reply.body;
    // An empty reason means the reply must be a bare empty object rather than an errors list.
    if (r.reason.empty()) {
      EXPECT_EQ(reply.body, "{}");
    } else {
      const auto errors = reply.json().at("errors").as_array();
      ASSERT_EQ(errors.size(), 1u);
      const std::string message(errors[0].at("error_message").as_string());
      EXPECT_NE(message.find(r.reason), std::string::npos) << message;
    }
    EXPECT_EQ(read(own).body, own_before);
    EXPECT_EQ(read(others).body, others_before);
    EXPECT_EQ(library_ids(), library_before);
  }
  // Without a token nothing is written either.
  EXPECT_EQ(
      send("POST", origins().api + "/playlists?client_id=" + client_id(), with({{"title", "x"}}))
          .status,
      401);
  // A POST with no token is refused with 401, and the library is unchanged.
  EXPECT_EQ(library_ids(), library_before);
}

TEST_F(PlaylistsTest, FaultRulesApplyToEachWriteRoute) {
  const auto own = examples().at("own_playlist").as_int64();
  const auto path = "/playlists/" + std::to_string(own);
  const auto before = read(own).body;
  admin("POST", "/faults",
        R"({"kind":"status","status":403,"origin":"api","method":"PUT","path":"/playlists/*"})");
  EXPECT_EQ(write("PUT", path, playlist_body({{"title", "Faulted"}})).status, 403);
  EXPECT_EQ(read(own).body, before) << "a faulted write changes nothing";
  const auto made = create({{"title", "Not faulted"}});  // another method, another rule
  ASSERT_FALSE(made.empty());
  // Clears the status rule before the delay rule is added.
  admin("DELETE", "/faults");

  admin(
      "POST", "/faults",
      R"({"kind":"delay","delay_ms":800,"origin":"api","method":"DELETE","path":"/playlists/*"})");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(write("DELETE", "/playlists/" + std::to_string(made.at("id").as_int64())).status, 200);
  // The delay is added before the write goes through, so the DELETE takes at least 800 ms and is
  // still made.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
  EXPECT_EQ(read(made.at("id").as_int64()).status, 404) << "a delayed write is still made";

  std::vector<std::string> faults;
  const auto log = admin("GET", "/requests?origin=api");
  for (const auto& e : log.at("requests").as_array()) {
    if (std::string(e.at("path").as_string()).starts_with("/playlists") &&
        e.at("method") != "GET") {
      faults.push_back(e.at("fault").is_null() ? "" : std::string(e.at("fault").as_string()));
    }
  }
  // Log order for the non-GET playlist requests: the faulted PUT, the unfaulted POST, then the
  // delayed DELETE.
  EXPECT_EQ(faults, (std::vector<std::string>{"status", "", "delay"}));
}

TEST_F(PlaylistsTest, RequestLogKeepsEachWritesBody) {
  const auto create_body = playlist_body({{"title", "Logged"}, {"tracks", id_list({tracks_[0]})}});
  const auto made = write("POST", "/playlists", create_body);
  ASSERT_EQ(made.status, 201);
  const auto id = made.json().at("id").as_int64();
  const auto path = "/playlists/" + std::to_string(id);
  // Longer than the log keeps: members it ignores fill it past 8 KiB, with
  // two-byte characters, so the cut must fall between characters.
  std::string padding;
  // 5000 ü characters are 10000 bytes, which is more than the 8 KiB the log keeps. Every character
  // is two bytes, so the cut must step back to a character boundary.
  for (int i = 0; i < 5000; ++i) padding += "ü";
  const auto long_body = playlist_body(
      {{"tracks", id_list({tracks_[1], tracks_[0], tracks_[1]})}, {"description", padding}});
  EXPECT_EQ(write("PUT", path, long_body).status, 200);
  EXPECT_EQ(write("DELETE", path).status, 200);

  struct Logged {
    std::string method;
    json::value body;
    std::int64_t status;
  };
  std::vector<Logged> writes;
  const auto log = admin("GET", "/requests?origin=api");
  for (const auto& e : log.at("requests").as_array()) {
    // Skips the /me read made by SetUp.
    if (e.at("path") == "/me") continue;
    if (e.at("method") == "GET") {
      // GET entries in the log carry no body member at all.
      EXPECT_FALSE(e.as_object().contains("body")) << "reads carry no body";
      continue;
    }
    writes.push_back(
        {std::string(e.at("method").as_string()), e.at("body"), e.at("status").as_int64()});
  }
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].method, "POST");
  EXPECT_EQ(writes[0].status, 201);
  EXPECT_EQ(writes[0].body, json::value(create_body));
  EXPECT_EQ(json::parse(writes[0].body.as_string()).at("playlist").at("tracks"),
            json::value(id_list({tracks_[0]})));
  EXPECT_EQ(writes[1].method, "PUT");
  const std::string kept(writes[1].body.as_string());
  EXPECT_LE(kept.size(), 8192u);
  // The kept prefix is 8192 bytes, or 8191 when the 8192nd byte would split a two-byte character.
  EXPECT_GE(kept.size(), 8191u);
  EXPECT_EQ(long_body.substr(0, kept.size()), kept);
  EXPECT_EQ(writes[2].method, "DELETE");
  // A DELETE is logged with an empty string as its body.
  EXPECT_EQ(writes[2].body, "");
}

TEST_F(PlaylistsTest, ConcurrentCreatesEachGetTheirOwnPlaylist) {
  // Four threads each create five playlists, 20 in all, and each must get a distinct id.
  constexpr int kThreads = 4, kEach = 5;
  std::vector<std::vector<std::int64_t>> made(kThreads);
  std::vector<std::thread> threads;
  // The client id is read once before the threads start and shared by every request.
  const auto id = client_id();
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&, n] {
      for (int k = 0; k < kEach; ++k) {
        const auto reply =
            send("POST", origins().api + "/playlists?client_id=" + id,
                 playlist_body({{"title", "Parallel " + std::to_string(n * kEach + k)}}),
                 {{"Authorization", "OAuth " + tok_}});
        // Only 201 replies are recorded, so any failed create leaves the count below 20.
        if (reply.status == 201) made[n].push_back(reply.json().at("id").as_int64());
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::int64_t> ids;
  for (const auto& list : made) ids.insert(list.begin(), list.end());
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach)) << "an id each";
  const auto listed = library_ids();
  // Every id created must appear in the library before it is deleted.
  for (const auto playlist : ids) {
    EXPECT_TRUE(contains(listed, playlist)) << playlist;
    remove(playlist);
  }
}

}  // namespace
}  // namespace tolvena::standin::testing
