// The generated catalogue on its own: the same seed gives the same answers, and
// every wire object has the members and types the service's objects have.

#include "tolvena/standin/catalogue.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "tolvena/standin/collections.hpp"
#include "tolvena/standin/wire.hpp"

namespace tolvena::standin {
namespace {

namespace json = boost::json;

const Origins kOrigins{"https://w", "https://api", "https://a",
                       "https://m", "https://u",   "https://admin"};

std::string render_all(const Catalogue& c) {
  Wire wire(c, kOrigins);
  json::array out;
  for (const auto& t : c.tracks) out.push_back(wire.track(t));
  for (const auto& p : c.playlists) out.push_back(wire.playlist(p, PlaylistShape::full));
  for (const auto& s : c.system_playlists) out.push_back(wire.system_playlist(s));
  for (const auto& s : c.stream) out.push_back(wire.stream_item(s));
  for (const auto& e : c.likes) out.push_back(wire.like_item(e));
  for (const auto& e : c.reposts) out.push_back(wire.repost_item(e));
  for (const auto& e : c.library) out.push_back(wire.library_item(e));
  return json::serialize(out);
}

TEST(CatalogueTest, SameSeedGivesTheSameCatalogueAndAnotherSeedAnother) {
  CatalogueSize size;
  size.likes = 400;
  const auto a = render_all(generate_catalogue(5, size));
  EXPECT_EQ(a, render_all(generate_catalogue(5, size)));
  EXPECT_NE(a, render_all(generate_catalogue(6, size)));
}

TEST(CatalogueTest, LikesNeedTheirOwnTracksAndHiddenRunsMakeShortPages) {
  CatalogueSize size;
  size.likes = 10'000;
  const auto c = generate_catalogue(3, size);
  std::set<std::pair<ItemKind, std::int64_t>> liked;
  std::size_t visible = 0, hidden = 0;
  for (const auto& e : c.likes) {
    if (e.hidden) {
      ++hidden;
      EXPECT_EQ(c.track_by_id(e.item_id), nullptr) << "a hidden like names a deleted track";
      continue;
    }
    ++visible;
    EXPECT_TRUE(liked.insert({e.kind, e.item_id}).second) << "liked twice: " << e.item_id;
    EXPECT_TRUE(e.kind == ItemKind::track ? c.track_by_id(e.item_id) != nullptr
                                          : c.playlist_by_id(e.item_id) != nullptr);
  }
  EXPECT_EQ(visible, 10'000u);
  EXPECT_GT(hidden, 0u);
  EXPECT_TRUE(std::is_sorted(c.likes.begin(), c.likes.end(), newer_first));
}

enum class Kind { string, integer, boolean, object, array };

bool has_kind(const json::value& v, Kind k) {
  switch (k) {
    case Kind::string:
      return v.is_string();
    case Kind::integer:
      return v.is_int64() || v.is_uint64();
    case Kind::boolean:
      return v.is_bool();
    case Kind::object:
      return v.is_object();
    case Kind::array:
      return v.is_array();
  }
  return false;
}

// The members a strict reader requires, non-null, with the service's types.
const std::vector<std::pair<const char*, Kind>> kRequiredTrackMembers = {
    {"duration", Kind::integer},
    {"embeddable_by", Kind::string},
    {"id", Kind::integer},
    {"kind", Kind::string},
    {"last_modified", Kind::string},
    {"permalink", Kind::string},
    {"permalink_url", Kind::string},
    {"public", Kind::boolean},
    {"sharing", Kind::string},
    {"tag_list", Kind::string},
    {"title", Kind::string},
    {"uri", Kind::string},
    {"user_id", Kind::integer},
    {"display_date", Kind::string},
    {"commentable", Kind::boolean},
    {"downloadable", Kind::boolean},
    {"full_duration", Kind::integer},
    {"has_downloads_left", Kind::boolean},
    {"state", Kind::string},
    {"streamable", Kind::boolean},
    {"urn", Kind::string},
    {"waveform_url", Kind::string},
    {"media", Kind::object},
    {"track_authorization", Kind::string},
    {"monetization_model", Kind::string},
    {"policy", Kind::string},
    {"user", Kind::object},
};
const std::vector<std::pair<const char*, Kind>> kReducedUserMembers = {
    {"avatar_url", Kind::string},
    {"first_name", Kind::string},
    {"followers_count", Kind::integer},
    {"full_name", Kind::string},
    {"id", Kind::integer},
    {"kind", Kind::string},
    {"last_modified", Kind::string},
    {"last_name", Kind::string},
    {"permalink", Kind::string},
    {"permalink_url", Kind::string},
    {"uri", Kind::string},
    {"urn", Kind::string},
    {"username", Kind::string},
    {"verified", Kind::boolean},
    {"badges", Kind::object},
};

TEST(CatalogueTest, EveryTrackCarriesTheRequiredMembersWithTheServiceTypes) {
  const auto c = generate_catalogue(11, {});
  Wire wire(c, kOrigins);
  std::set<std::string> policies;
  std::size_t urn_uris = 0, null_publisher = 0, empty_genre = 0, null_description = 0;
  for (const auto& t : c.tracks) {
    const auto obj = wire.track(t);
    for (const auto& [name, kind] : kRequiredTrackMembers) {
      ASSERT_TRUE(obj.contains(name)) << name;
      EXPECT_TRUE(has_kind(obj.at(name), kind)) << name << " of " << t.id;
    }
    for (const auto& [name, kind] : kReducedUserMembers) {
      EXPECT_TRUE(has_kind(obj.at("user").at(name), kind)) << "user " << name;
    }
    EXPECT_TRUE(obj.at("secret_token").is_null());
    for (const auto& tc : obj.at("media").at("transcodings").as_array()) {
      const auto& o = tc.as_object();
      EXPECT_EQ(o.size(), 7u) << "a transcoding has exactly seven members";
      EXPECT_TRUE(o.at("url").is_string() && o.at("preset").is_string() &&
                  o.at("duration").is_int64() && o.at("snipped").is_bool() &&
                  o.at("format").at("protocol").is_string() &&
                  o.at("format").at("mime_type").is_string() && o.at("quality").is_string() &&
                  o.at("is_legacy_transcoding").is_bool());
    }
    policies.insert(t.policy);
    if (t.policy == "SNIP") {
      EXPECT_EQ(t.duration_ms, 30'000);
      EXPECT_GT(t.full_duration_ms, t.duration_ms);
    }
    if (t.policy == "BLOCK") {
      EXPECT_TRUE(t.transcodings.empty());
    }
    urn_uris +=
        std::string(obj.at("uri").as_string()).find("soundcloud%3Atracks%3A") != std::string::npos;
    null_publisher += obj.at("publisher_metadata").is_null();
    empty_genre += obj.at("genre").as_string().empty();
    null_description += obj.at("description").is_null();
  }
  EXPECT_EQ(policies, (std::set<std::string>{"ALLOW", "MONETIZE", "SNIP", "BLOCK"}));
  // Both uri forms, nulls and empty strings all occur, as in the service's answers.
  EXPECT_GT(urn_uris, 0u);
  EXPECT_LT(urn_uris, c.tracks.size());
  EXPECT_GT(null_publisher, 0u);
  EXPECT_GT(empty_genre, 0u);
  EXPECT_GT(null_description, 0u);
}

TEST(CatalogueTest, PlaylistsMixFullTracksWithStubsAndAreCompactInsideLikes) {
  const auto c = generate_catalogue(11, {});
  Wire wire(c, kOrigins);
  const auto& archive = c.playlists[3];
  const auto full = wire.playlist(archive, PlaylistShape::full);
  const auto& tracks = full.at("tracks").as_array();
  ASSERT_EQ(tracks.size(), 451u);
  std::size_t stubs = 0;
  for (const auto& t : tracks) {
    if (t.as_object().size() == 4) {
      ++stubs;
      for (const char* key : {"id", "kind", "monetization_model", "policy"}) {
        EXPECT_TRUE(t.as_object().contains(key));
      }
    }
  }
  EXPECT_GE(stubs, 446u);
  EXPECT_GT(full.at("duration").as_int64(), 1'000'000'000);

  const auto compact = wire.playlist(archive, PlaylistShape::compact);
  for (const char* absent : {"tracks", "description", "genre"}) {
    EXPECT_FALSE(compact.contains(absent)) << absent;
  }
}

TEST(CatalogueTest, CursorsRoundTripAndRejectGarbage) {
  const CollectionEntry e{1'700'000'000'250, ItemKind::playlist, 1'500'000'123, false};
  const auto text = encode_cursor(CollectionKind::likes, 42, e);
  EXPECT_EQ(text,
            "2023-11-14T22:13:20.250Z,user-playlist-likes,000-00000000000000042-00000001500000123");
  const auto back = decode_cursor(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->created_at_ms, e.created_at_ms);
  EXPECT_EQ(back->kind, e.kind);
  EXPECT_EQ(back->item_id, e.item_id);
  for (const char* bad :
       {"", "12", "2023-11-14T22:13:20Z,user-track-likes", "x,y,z",
        "2023-13-14T22:13:20Z,user-track-likes,000-1-2", "2023-11-14T22:13:20Z,user-tracks,000-1-2",
        "2023-11-14T22:13:20Z,user-track-likes,000-1-abc"}) {
    EXPECT_FALSE(decode_cursor(bad)) << bad;
  }
}

}  // namespace
}  // namespace tolvena::standin
