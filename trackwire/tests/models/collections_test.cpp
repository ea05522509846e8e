// Stream pages, search results, like items, reposts and playlists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "samples.hpp"
#include "support.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/json.hpp"

namespace trackwire {
namespace {

using ::testing::StartsWith;
using testing::text;
namespace json = boost::json;

// Eight items are one full turn of samples::stream_page's type list, so all four payload kinds
// appear. Track posts give variant index 0, the playlist post 1, track reposts 2 and the playlist
// repost 3, following the page's order: track, track, repost, track, playlist, track, repost,
// playlist-repost.
TEST(StreamItemsTest, ReadsEveryKindOfItemInOrder) {
  auto items = convert_stream_items(text(samples::stream_page(8)));
  ASSERT_TRUE(items.has_value()) << items.error().chain();
  ASSERT_EQ(items->size(), 8u);
  const std::size_t kinds[] = {0, 0, 2, 0, 1, 0, 2, 3};  // variant index per item
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ((*items)[i].payload.index(), kinds[i]) << i;

  // A repost keeps both users apart: who reposted it, and who uploaded it.
  const StreamItem& repost = (*items)[2];
  const RawTrack& reposted = std::get<stream_item::track_repost>(repost.payload).track;
  EXPECT_EQ(reposted.id, 2'000'002u);
  // Item 2 is built from id 2'000'002. Its reposting user is 700 + 2'000'002 % 7 = 704, and the
  // track's uploader is 900000 + 2'000'002 % 50 = 900002, so two different ids prove the reader
  // did not mix the users up.
  EXPECT_EQ(repost.user.id, 700 + 2'000'002 % 7);
  EXPECT_EQ(reposted.user.id, 900000 + 2'000'002 % 50);

  // Item 4 is a playlist post built with two full tracks and three stubs, so all five entries must
  // survive. Its duration is compact_playlist's fixed 1234567890, expected back unchanged in
  // duration_ms.
  const Playlist& set = std::get<stream_item::playlist_post>((*items)[4].payload).playlist;
  ASSERT_TRUE(set.tracks.has_value());
  EXPECT_EQ(set.tracks->size(), 5u);
  EXPECT_EQ(set.duration_ms, 1234567890);
}

// Problems found while choosing an item's kind read as custom errors without position: no
// collection, a collection that is not an array, or no or unknown type. A top-level array counts
// as lacking collection, and a non-object item counts as lacking type. Wrong member types, missing
// members and syntax errors read as json parse errors with a line and column, plus a path whenever
// the body parsed far enough to have one.
TEST(StreamItemsTest, PageErrorsAreTheServiceClientsTexts) {
  struct Row {
    std::string body;
    std::string error;
  };
  const Row rows[] = {
      {"{}", "custom error: No `collection` field in the JSON"},
      {"[]", "custom error: No `collection` field in the JSON"},
      {R"({"collection": {"0": {}}})", "custom error: The `collection` field is not an array"},
      {R"({"collection": null})", "custom error: The `collection` field is not an array"},
      {R"({"collection": [{"uuid": "x", "track": {}}]})",
       "custom error: No `type` field in the JSON"},
      {R"({"collection": [7]})", "custom error: No `type` field in the JSON"},
      {R"({"collection": [{"type": "track-like"}]})", "custom error: Unknown type: track-like"},
      {R"({"collection": [{"type": 5}]})",
       "json parse error at `collection[0].type`: invalid type: integer `5`, expected a string at "
       "line 1 column 26"},
      {R"({"collection": [{"type": "track"}]})",
       "json parse error at `collection[0]`: missing field `track` at line 1 column 33"},
      {"", "json parse error: incomplete JSON at line 1 column 1"},
      {"<html><title>Rate limited</title></html>",
       "json parse error: syntax error at line 1 column 1"},
      {R"({"collection": [)", "json parse error: incomplete JSON at line 1 column 17"},
  };
  for (const auto& row : rows) {
    auto items = convert_stream_items(row.body);
    ASSERT_FALSE(items.has_value()) << row.body;
    EXPECT_EQ(items.error().chain(), row.error) << row.body;
  }
  // An empty collection with a null next_href is a valid, empty page, not an error.
  auto empty = convert_stream_items(R"({"collection": [], "next_href": null})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// Index 5 of the stream page is a plain track post. Dropping its track's waveform_url must fail
// the whole page at that item, not return the other seven.
TEST(StreamItemsTest, OneBadItemFailsThePageAtThatItem) {
  json::object page = samples::stream_page(8);
  json::array& collection = page["collection"].as_array();
  collection[5].as_object()["track"].as_object().erase("waveform_url");
  const std::string body = text(page);
  auto items = convert_stream_items(body);
  ASSERT_FALSE(items.has_value());
  const std::string track_text = text(collection[5].as_object()["track"]);
  // The expected column is that of the track object's last character, its closing brace. It is
  // found by locating the track's serialized text in the body and adding its length minus one. A
  // missing member is therefore reported where its object ends.
  const std::size_t track_end = body.find(track_text) + track_text.size() - 1;
  EXPECT_EQ(items.error().chain(),
            "json parse error at `collection[5].track`: missing field `waveform_url`" +
                testing::at_column_of(body, track_end));

  // An unknown type fails the page with the type error's own text, even though the item carries a
  // well-formed playlist.
  collection[5] = samples::stream_item("album-repost", 5);
  auto unknown = convert_stream_items(text(page));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().chain(), "custom error: Unknown type: album-repost");
}

TEST(PlaylistReaderTest, MixesFullTracksAndStubs) {
  // A 451-track playlist: 5 full tracks, 446 stubs.
  auto playlist = convert_result<Playlist>(text(samples::playlist(7, 5, 446)));
  ASSERT_TRUE(playlist.has_value()) << playlist.error().chain();
  ASSERT_EQ(playlist->tracks->size(), 451u);
  // Entries keep their order. Full tracks are 7000 to 7004 and stubs continue from 7005, so index
  // 4 is the last RawTrack and index 5 the first TrackStub.
  EXPECT_EQ(std::get<RawTrack>((*playlist->tracks)[4]).id, 7004u);
  EXPECT_EQ(std::get<TrackStub>((*playlist->tracks)[5]), (TrackStub{7005, "track", "MONETIZE"}));

  struct Row {
    std::function<void(json::array&)> change;
    std::string error;
  };
  // Each change is applied to a fresh playlist with five full tracks and ten stubs, so index 1 is
  // a full track and index 6 a stub. Both kinds must report their own missing member, and null or
  // integer entries must fail at their index instead of being skipped.
  const Row rows[] = {
      // A broken full track is not taken for a stub.
      {[](json::array& t) { t[1].as_object().erase("media"); },
       "at `tracks[1]`: missing field `media`"},
      {[](json::array& t) { t[6].as_object().erase("id"); }, "at `tracks[6]`: missing field `id`"},
      {[](json::array& t) { t[7] = nullptr; },
       "at `tracks[7]`: invalid type: null, expected an object"},
      {[](json::array& t) { t[8] = 8008; },
       "at `tracks[8]`: invalid type: integer `8008`, expected an object"},
  };
  for (const auto& row : rows) {
    json::object p = samples::playlist(7, 5, 10);
    row.change(p["tracks"].as_array());
    auto read = convert_result<Playlist>(text(p));
    ASSERT_FALSE(read.has_value()) << row.error;
    EXPECT_THAT(read.error().chain(), StartsWith("json parse error " + row.error + " at line 1"));
  }
}

// A user with a null date_of_birth still reads. Each result's variant is chosen by its kind: users
// give index 0, tracks 1 and playlists 2.
TEST(SearchItemTest, ReadsByKind) {
  json::object user = samples::me(5);
  user["date_of_birth"] = nullptr;
  const json::array results{samples::track(1), user, samples::playlist(2, 1, 1)};
  // Wraps a result list as a page's collection and serializes it, so each check reads a full page
  // body.
  const auto page_of = [](json::array collection) {
    json::object page;
    page["collection"] = std::move(collection);
    return text(page);
  };
  auto items = convert_search_items(page_of(results));
  ASSERT_TRUE(items.has_value()) << items.error().chain();
  ASSERT_EQ(items->size(), 3u);
  const std::size_t kinds[] = {1, 0, 2};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*items)[i].index(), kinds[i]) << i;

  // One bad result fails the page, and the error names it: the fourth here.
  struct Row {
    json::value item;
    std::string error;
  };
  json::object nameless = samples::me(5);
  nameless["username"] = nullptr;
  // A null item reads like an object without kind, while a kind that is present but null fails as
  // a type error at that member.
  const Row rows[] = {
      {json::object{{"kind", "station"}}, "custom error: Unknown type: station"},
      {json::object{{"id", 1}}, "custom error: No `kind` field in the JSON"},
      {json::value(nullptr), "custom error: No `kind` field in the JSON"},
      {json::object{{"kind", nullptr}},
       "json parse error at `collection[3].kind`: invalid type: null, expected a string at line 1 "
       "column "},
      {nameless,
       "json parse error at `collection[3].username`: invalid type: null, expected a string at "
       "line 1 column "},
      {json::object{{"kind", "track"}, {"id", 1}},
       "json parse error at `collection[3]`: missing field `user` at line 1 column "},
  };
  for (const auto& row : rows) {
    // Starting from a fresh copy of the three good results puts the bad item at index 3, which is
    // why every expected path names collection[3].
    json::array collection = results;
    collection.push_back(row.item);
    auto failed = convert_search_items(page_of(std::move(collection)));
    ASSERT_FALSE(failed.has_value()) << row.error;
    // Custom errors carry no position and are compared whole. Parse errors end in a column that
    // depends on the body, so only their start is checked.
    if (row.error.starts_with("custom error")) {
      EXPECT_EQ(failed.error().chain(), row.error);
    } else {
      EXPECT_THAT(failed.error().chain(), StartsWith(row.error));
    }
  }
}

TEST(SearchItemTest, ReadsAWholePage) {
  // Members beside collection, such as total_results, are ignored.
  json::object page{{"collection", {samples::track(1), samples::me(2)}}, {"total_results", 2}};
  auto items = convert_search_items(text(page));
  ASSERT_TRUE(items.has_value()) << items.error().chain();
  EXPECT_EQ(items->size(), 2u);
  // The playlist appended third has a string id, so the page fails at collection[2].id, where a
  // u64 is required.
  page["collection"].as_array().emplace_back(json::object{{"kind", "playlist"}, {"id", "x"}});
  auto failed = convert_search_items(text(page));
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().chain(),
              StartsWith("json parse error at `collection[2].id`: invalid type: string \"x\", "
                         "expected u64 at line 1 column "));
}

TEST(PeoplePagesTest, ReadUsersPlaylistsIdsAndAResolvedItem) {
  json::object described = samples::me(5);
  described["description"] = "line one\nhttps://example.com";
  // The description's newline and text come back as sent.
  auto users = convert_users(text(json::object{{"collection", {described, samples::me(6)}}}));
  ASSERT_TRUE(users.has_value()) << users.error().chain();
  ASSERT_EQ(users->size(), 2u);
  EXPECT_EQ((*users)[0].description, "line one\nhttps://example.com");

  json::object secret = samples::compact_playlist(8);
  secret["secret_token"] = "s-abc";
  secret["artwork_url"] = "https://i1.sndcdn.com/artworks-8-large.jpg";
  // The secret token and artwork are read back, and is_album comes through as false.
  auto playlists = convert_playlists(text(json::object{{"collection", {secret}}}));
  ASSERT_TRUE(playlists.has_value()) << playlists.error().chain();
  EXPECT_EQ((*playlists)[0].secret_token, "s-abc");
  EXPECT_EQ((*playlists)[0].artwork_url, "https://i1.sndcdn.com/artworks-8-large.jpg");
  EXPECT_EQ((*playlists)[0].is_album, false);

  // Ids keep the page's order and are not sorted. One non-integer entry fails the whole list at
  // its index, and a body without collection gives the custom error.
  auto ids = convert_ids(R"({"collection":[3,1,2],"next_href":null})");
  ASSERT_TRUE(ids.has_value()) << ids.error().chain();
  EXPECT_EQ(*ids, (std::vector<std::uint64_t>{3, 1, 2}));
  auto bad_ids = convert_ids(R"({"collection":[3,"x"]})");
  ASSERT_FALSE(bad_ids.has_value());
  EXPECT_THAT(bad_ids.error().chain(), StartsWith("json parse error at `collection[1]`"));
  EXPECT_EQ(convert_ids(R"({"ids":[]})").error().chain(),
            "custom error: No `collection` field in the JSON");

  // "/resolve" answers the item itself, told apart by its kind.
  const std::pair<json::value, std::size_t> resolved[] = {
      {samples::track(1), 1}, {samples::me(2), 0}, {samples::playlist(3, 1, 1), 2}};
  // Each resolved item is read alone, not inside a page, and gets the same kind-to-index mapping
  // as search results: user 0, track 1, playlist 2.
  for (const auto& [item, kind] : resolved) {
    auto read = convert_result<SearchItem>(text(item));
    ASSERT_TRUE(read.has_value()) << read.error().chain();
    EXPECT_EQ(read->index(), kind);
  }
  EXPECT_EQ(convert_result<SearchItem>(R"({"kind":"station"})").error().chain(),
            "custom error: Unknown type: station");
  EXPECT_THAT(convert_result<SearchItem>(R"({"kind":)").error().chain(),
              StartsWith("json parse error"));
}

TEST(LikeItemTest, TellsTrackAndPlaylistLikesApart) {
  // read_like_item takes an already parsed value, which is why the errors below carry a path but
  // no line or column.
  auto track = read_like_item(samples::track_like(11));
  ASSERT_TRUE(track.has_value()) << track.error().chain();
  EXPECT_EQ(std::get<TrackLike>(*track).track.id, 11u);
  EXPECT_EQ(std::get<TrackLike>(*track).kind, "like");

  auto playlist = read_like_item(samples::playlist_like(12));  // compact: no tracks
  ASSERT_TRUE(playlist.has_value()) << playlist.error().chain();
  EXPECT_EQ(std::get<PlaylistLike>(*playlist).playlist.id, 12u);
  // A compact playlist has no tracks member, so tracks stays empty instead of becoming an empty
  // list.
  EXPECT_FALSE(std::get<PlaylistLike>(*playlist).playlist.tracks.has_value());

  struct Row {
    json::value item;
    std::string error;
  };
  json::object no_date = samples::track_like(11);
  no_date.erase("created_at");
  json::object null_track = samples::playlist_like(12);
  null_track["track"] = nullptr;  // "track" decides, even when null
  // A missing created_at is reported at the root path. An item with neither track nor playlist
  // gets a custom error, and a top-level array fails as a type error at the root.
  const Row rows[] = {
      {no_date, "json parse error at `.`: missing field `created_at`"},
      {null_track, "json parse error at `track`: invalid type: null, expected an object"},
      {json::object{{"kind", "like"}, {"created_at", "x"}},
       "custom error: No `track` or `playlist` field in the JSON"},
      {json::array{}, "json parse error at `.`: invalid type: an array, expected an object"},
  };
  for (const auto& row : rows) {
    auto item = read_like_item(row.item);
    ASSERT_FALSE(item.has_value()) << row.error;
    EXPECT_EQ(item.error().chain(), row.error);
  }
}

TEST(LikeItemTest, ReadsAParsedLikesPage) {
  // The page is parsed once, and each element of its collection is passed to read_like_item as a
  // parsed value. All 200 track likes must read.
  auto page = parse_json(text(samples::likes_page(200)));
  ASSERT_TRUE(page.has_value()) << page.error().what();
  std::size_t read = 0;
  for (const auto& element : page->at("collection").as_array())
    read += read_like_item(element).has_value();
  EXPECT_EQ(read, 200u);
}

TEST(RepostTrackIdTest, TakesOnlyANonNegativeIntegerId) {
  struct Row {
    json::value item;
    std::optional<std::uint64_t> id;
  };
  // Only track.id decides; type is not needed. A playlist repost yields nothing, and the id must
  // be a JSON integer from 0 up to the largest uint64, so -1, "5", 5.0, a null track, an array
  // track and a top-level array all give nullopt.
  const Row rows[] = {
      {json::parse(R"({"type": "track-repost", "track": {"id": 5, "title": "x"}})"), 5},
      {json::parse(R"({"track": {"id": 18446744073709551615}})"), 18446744073709551615u},
      {json::parse(R"({"type": "playlist-repost", "playlist": {"id": 5}})"), std::nullopt},
      {json::parse(R"({"track": {"id": -1}})"), std::nullopt},
      {json::parse(R"({"track": {"id": "5"}})"), std::nullopt},
      {json::parse(R"({"track": {"id": 5.0}})"), std::nullopt},
      {json::parse(R"({"track": null})"), std::nullopt},
      {json::parse(R"({"track": [5]})"), std::nullopt},
      {json::parse("[]"), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(repost_track_id(row.item), row.id) << text(row.item);
}

}  // namespace
}  // namespace trackwire
