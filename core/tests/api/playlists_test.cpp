// The library's playlists: lenient reading and the summaries the library
// view shows.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "tolvena/core/api/service_types.hpp"

namespace tolvena {
namespace {

namespace json = boost::json;

TEST(UserPlaylistTest, ReadsLenientlyAndSkipsOnlyWithoutAnId) {
  struct Row {
    const char* body;
    std::optional<UserPlaylist> playlist;
  };
  const Row rows[] = {
      {R"({"id": 9, "title": "Road", "artwork_url": "https://a/9-large.jpg", "track_count": 12,
           "permalink_url": "https://soundcloud.com/u/sets/road", "tracks": [1, 2]})",
       UserPlaylist{9, "Road", "https://a/9-large.jpg", 12, "https://soundcloud.com/u/sets/road"}},
      {R"({"id": 9})", UserPlaylist{9, "Untitled", std::nullopt, 0, std::nullopt}},
      {R"({"id": 9, "title": null, "artwork_url": 5, "permalink_url": null})",
       UserPlaylist{9, "Untitled", std::nullopt, 0, std::nullopt}},
      // No usable "track_count": the length of "tracks".
      {R"({"id": 9, "title": "", "tracks": [{"id": 1}, {"id": 2}, {}]})",
       UserPlaylist{9, "", std::nullopt, 3, std::nullopt}},
      {R"({"id": 9, "track_count": -1, "tracks": [{"id": 1}]})",
       UserPlaylist{9, "Untitled", std::nullopt, 1, std::nullopt}},
      {R"({"id": 9, "track_count": "4"})",
       UserPlaylist{9, "Untitled", std::nullopt, 0, std::nullopt}},
      {R"({"id": 18446744073709551615, "track_count": 5000000000})",
       UserPlaylist{18446744073709551615u, "Untitled", std::nullopt, 5'000'000'000, std::nullopt}},
      {R"({"id": "9", "title": "Road"})", std::nullopt},
      {R"({"id": -9})", std::nullopt},
      {R"({"id": 9.5})", std::nullopt},
      {R"({"title": "Road"})", std::nullopt},
      {"null", std::nullopt},
      {"[9]", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(UserPlaylist::from_value(json::parse(row.body)), row.playlist) << row.body;
}

TEST(SystemPlaylistTest, ReadsLenientlyAndSkipsOnlyWithoutAUrn) {
  struct Row {
    const char* body;
    std::optional<SystemPlaylist> playlist;
  };
  const std::string urn = "soundcloud:system-playlists:weekly:4";
  const Row rows[] = {
      {R"({"urn": "soundcloud:system-playlists:weekly:4", "title": "Weekly", "description": "New",
           "artwork_url": "https://a/w.jpg", "calculated_artwork_url": "https://a/c.jpg",
           "tracks": [{}, {}], "track_ids": [1, 2, 3]})",
       SystemPlaylist{urn, "Weekly", "New", "https://a/w.jpg", 2}},
      // A null "artwork_url" decides: no artwork, the calculated one is not used.
      {R"({"urn": "soundcloud:system-playlists:weekly:4", "artwork_url": null,
           "calculated_artwork_url": "https://a/c.jpg"})",
       SystemPlaylist{urn, "Untitled", std::nullopt, std::nullopt, 0}},
      {R"({"urn": "soundcloud:system-playlists:weekly:4",
           "calculated_artwork_url": "https://a/c.jpg"})",
       SystemPlaylist{urn, "Untitled", std::nullopt, "https://a/c.jpg", 0}},
      {R"({"urn": "soundcloud:system-playlists:weekly:4", "calculated_artwork_url": 3})",
       SystemPlaylist{urn, "Untitled", std::nullopt, std::nullopt, 0}},
      // "tracks" is an array, so its length counts even when empty.
      {R"({"urn": "soundcloud:system-playlists:weekly:4", "tracks": [], "track_ids": [1, 2, 3, 4, 5]})",
       SystemPlaylist{urn, "Untitled", std::nullopt, std::nullopt, 0}},
      {R"({"urn": "soundcloud:system-playlists:weekly:4", "tracks": null, "track_ids": [1, 2, 3, 4, 5]})",
       SystemPlaylist{urn, "Untitled", std::nullopt, std::nullopt, 5}},
      {R"({"urn": "soundcloud:system-playlists:weekly:4", "title": 7, "description": null})",
       SystemPlaylist{urn, "Untitled", std::nullopt, std::nullopt, 0}},
      {R"({"urn": null, "title": "Weekly"})", std::nullopt},
      {R"({"id": 4, "title": "Weekly"})", std::nullopt},
      {R"("soundcloud:system-playlists:weekly:4")", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(SystemPlaylist::from_value(json::parse(row.body)), row.playlist) << row.body;
}

TEST(PlaylistInfoTest, SummariesCopyOneToOne) {
  const UserPlaylist user{9, "Road", "https://a/9-large.jpg", 12,
                          "https://soundcloud.com/u/sets/road"};
  EXPECT_EQ(info_from_playlist(user), (UserPlaylistInfo{9, "Road", "https://a/9-large.jpg", 12,
                                                        "https://soundcloud.com/u/sets/road"}));
  const SystemPlaylist system{"soundcloud:system-playlists:weekly:4", "Weekly", std::nullopt,
                              "https://a/w.jpg", 50};
  EXPECT_EQ(info_from_playlist(system),
            (SystemPlaylistInfo{"soundcloud:system-playlists:weekly:4", "Weekly", std::nullopt,
                                "https://a/w.jpg", 50}));
}

TEST(PlaylistInfoTest, CountsBeyondThirtyTwoBitsDoNotWrapAround) {
  struct Row {
    std::uint64_t count;
    std::uint32_t shown;
  };
  const Row rows[] = {{0, 0},
                      {4'294'967'295, 4'294'967'295},
                      {4'294'967'296, 4'294'967'295},  // would wrap to 0
                      {4'294'967'301, 4'294'967'295},  // would wrap to 5
                      {18'446'744'073'709'551'615u, 4'294'967'295}};
  for (const auto& row : rows) {
    EXPECT_EQ(info_from_playlist(UserPlaylist{1, "x", {}, row.count, {}}).trackCount, row.shown);
    EXPECT_EQ(info_from_playlist(SystemPlaylist{"u", "x", {}, {}, row.count}).trackCount,
              row.shown);
  }
}

}  // namespace
}  // namespace tolvena
