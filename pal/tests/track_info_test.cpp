/*
 * Checks the two track helpers against tables: duration text at field boundaries, with truncation
 * and very large values, and artwork URLs with none, one, several or adjacent size markers.
 */
#include "tolvena/pal/track_info.hpp"

#include <gtest/gtest.h>

namespace tolvena {
namespace {

TEST(DurationHumanTest, Table) {
  struct Row {
    std::uint64_t ms;
    const char* expected;
  };
  const Row rows[] = {
      {0, "00:00:00"},
      {999, "00:00:00"},  // truncates
      {205'000, "00:03:25"},
      {3'723'000, "01:02:03"},
      {3'599'999, "00:59:59"},
      {360'000'000, "100:00:00"},  // two digits is a minimum, not a limit
      {UINT64_MAX, "5124095576030:25:51"},
  };
  // The input value is streamed on failure so the failing row can be told apart.
  for (const auto& row : rows) EXPECT_EQ(duration_human(row.ms), row.expected) << row.ms;
}

TEST(ArtworkHiresTest, ReplacesEveryLargeRendition) {
  struct Row {
    std::optional<std::string> url;
    std::optional<std::string> expected;
  };
  // The "-large-large" row shows the marker must end in a dot: only the second "-large" is
  // followed by one, so only it changes.
  const Row rows[] = {
      {std::nullopt, std::nullopt},
      {"https://i1.sndcdn.com/artworks-000-large.jpg",
       "https://i1.sndcdn.com/artworks-000-t500x500.jpg"},
      {"https://x/a-large.b-large.jpg", "https://x/a-t500x500.b-t500x500.jpg"},
      {"https://x/a-large.jpg?x=-large.", "https://x/a-t500x500.jpg?x=-t500x500."},
      {"https://x/a-large-large.png", "https://x/a-large-t500x500.png"},
      {"https://x/a-small.jpg", "https://x/a-small.jpg"},
      {"https://x/largejpg", "https://x/largejpg"},
  };
  for (const auto& row : rows) {
    TrackInfo t;
    t.artworkUrl = row.url;
    EXPECT_EQ(t.artwork_hires(), row.expected) << row.url.value_or("(none)");
  }
}

}  // namespace
}  // namespace tolvena
