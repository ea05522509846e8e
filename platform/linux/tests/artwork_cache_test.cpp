// The artwork cache on disk: what it keeps once it is full.
#include "now_playing/artwork_cache.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "media_server.hpp"

namespace tolvena::platform::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ArtworkCacheTest, StaysWithinItsCapDroppingTheImagesUsedLongestAgo) {
  const fs::path dir = fs::path(std::getenv("XDG_CACHE_HOME")) / "cap-test";
  fs::create_directories(dir);
  MediaServer server(media_dir());
  // Three images of 450 bytes, used three, two and one hours ago.
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 3; ++i) {
    const auto path = dir / (std::string(1, static_cast<char>('a' + i)) + ".png");
    std::ofstream(path) << std::string(450, 'x');
    fs::last_write_time(path, now - std::chrono::hours(3 - i));
  }
  std::ofstream(dir / "d.png.1.2.tmp") << std::string(400, 'x');  // another download's

  constexpr std::uintmax_t cap = 1000;
  const auto first = fetch_artwork(server.url("art-t500x500.png"), dir, cap);
  ASSERT_TRUE(first);
  EXPECT_FALSE(fs::exists(dir / "a.png"));  // the oldest made room
  EXPECT_TRUE(fs::exists(dir / "b.png"));
  EXPECT_TRUE(fs::exists(dir / "c.png"));
  EXPECT_TRUE(fs::exists(dir / "d.png.1.2.tmp"));

  // A hit counts as a use: b is asked for again (a URL cached as b), so c
  // is now the one used longest ago.
  fs::last_write_time(dir / "b.png", now);
  const auto second = fetch_artwork(server.url("other-t500x500.png"), dir, cap);
  ASSERT_TRUE(second);
  EXPECT_TRUE(fs::exists(*first));
  EXPECT_TRUE(fs::exists(*second));
  EXPECT_TRUE(fs::exists(dir / "b.png"));
  EXPECT_FALSE(fs::exists(dir / "c.png"));
  std::uintmax_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".tmp") total += e.file_size();
  }
  EXPECT_LE(total, cap);

  // Fetching a cached image again marks it used.
  fs::last_write_time(*first, now - 5h);
  EXPECT_EQ(fetch_artwork(server.url("art-t500x500.png"), dir, cap), first);
  EXPECT_GT(fs::last_write_time(*first), now - 1min);
}

}  // namespace
}  // namespace tolvena::platform::testing
