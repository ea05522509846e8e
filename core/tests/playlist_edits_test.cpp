// Edits to an own playlist's content: rows map onto the ids they show, and
// ids that do not show keep their places.
#include "tolvena/core/playlists/playlist_edits.hpp"

#include <gtest/gtest.h>

namespace tolvena::edits {
namespace {

using Ids = std::vector<std::uint64_t>;

std::vector<TrackInfo> rows_of(const Ids& ids) {
  std::vector<TrackInfo> rows;
  for (auto id : ids) rows.push_back(TrackInfo{.id = id, .title = "T" + std::to_string(id)});
  return rows;
}

// 4 and 6 are listed but do not show (the service would not give them out).
const Ids kListed{1, 4, 2, 3, 6, 2};
const Ids kShown{1, 2, 3, 2};

TEST(PlaylistEditsTest, MovesAndRemovesKeepHiddenTracksInPlace) {
  struct Case {
    const char* name;
    bool remove;
    std::size_t from, to;
    std::uint64_t track;
    Ids expected;
  };
  const Case cases[] = {
      {"first row down to the end", false, 0, 3, 1, {2, 4, 3, 2, 6, 1}},
      {"last row up to the top", false, 3, 0, 2, {2, 4, 1, 2, 6, 3}},
      {"one down", false, 1, 2, 2, {1, 4, 3, 2, 6, 2}},
      {"the second of a track listed twice", false, 3, 2, 2, {1, 4, 2, 2, 6, 3}},
      {"a row that no longer shows that track", false, 1, 2, 3, kListed},
      {"past the end", false, 1, 4, 2, kListed},
      {"remove the first", true, 0, 0, 1, {4, 2, 3, 6, 2}},
      {"remove the second of a pair", true, 3, 0, 2, {1, 4, 2, 3, 6}},
      {"remove a stale row", true, 2, 0, 2, kListed},
      {"remove past the end", true, 9, 0, 2, kListed},
  };
  for (const auto& c : cases) {
    PlaylistContent content{.title = "Mix", .trackIds = kListed};
    if (c.remove) {
      remove_row(rows_of(kShown), content, c.from, c.track);
    } else {
      move_row(rows_of(kShown), content, c.from, c.to, c.track);
    }
    EXPECT_EQ(content.trackIds, c.expected) << c.name;
  }
}

TEST(PlaylistEditsTest, AddingAsksSkipsOrAddsAgainAndKeepsTheLimit) {
  const auto two = rows_of({2, 9});
  PlaylistContent content{.title = "Mix", .trackIds = {1, 2}};

  auto asked = add_tracks(content, two, IfListed::ask);
  EXPECT_EQ(asked.question, "\"T2\" is already in \"Mix\".");
  EXPECT_EQ(asked.listed.size(), 1u);
  EXPECT_EQ(content.trackIds, (Ids{1, 2}));

  auto skipped = add_tracks(content, two, IfListed::skip);
  EXPECT_EQ(skipped.added, "Added \"T9\" to \"Mix\".");
  EXPECT_EQ(content.trackIds, (Ids{1, 2, 9}));

  auto again = add_tracks(content, two, IfListed::addAgain);
  EXPECT_EQ(again.added, "Added 2 tracks to \"Mix\".");
  EXPECT_EQ(content.trackIds, (Ids{1, 2, 9, 2, 9}));

  EXPECT_FALSE(add_tracks(content, rows_of({1}), IfListed::skip).added);  // nothing to add

  PlaylistContent full{.title = "Big"};
  for (std::uint64_t i = 0; i < kMaxPlaylistTracks - 1; ++i) full.trackIds.push_back(1000 + i);
  EXPECT_EQ(add_tracks(full, rows_of({1, 2}), IfListed::ask).refusal,
            "\"Big\" can't hold more than 500 tracks.");
  EXPECT_EQ(full.trackIds.size(), kMaxPlaylistTracks - 1);
  EXPECT_TRUE(add_tracks(full, rows_of({1}), IfListed::ask).added);
  EXPECT_EQ(full.trackIds.size(), kMaxPlaylistTracks);
}

TEST(PlaylistEditsTest, TitlesAreTrimmedAndBounded) {
  EXPECT_EQ(trimmed_title("  Night drive \n"), "Night drive");
  EXPECT_EQ(title_refusal(" \t "), "A playlist needs a title.");
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "\xC3\xA9";  // é: two bytes, one character
  EXPECT_EQ(title_refusal(hundred), std::nullopt);
  EXPECT_EQ(title_refusal(hundred + "x"), "A playlist's title can be at most 100 characters long.");
}

}  // namespace
}  // namespace tolvena::edits
