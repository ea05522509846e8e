// Writes to playlists given from several threads while earlier ones settle
// on the workers: each `done` is heard at most once, the writer never
// stalls (a later write is always heard), and no race under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tolvena/core/core.hpp"
#include "tolvena/core/playlists/playlist_writes.hpp"
#include "tolvena/pal/testing/test_platform.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;

TEST(PlaylistWritesConcurrencyTest, WritesFromManyThreadsAreEachHeardAtMostOnceAndNeverStall) {
  InMemoryKeychain::reset();  // nobody signed in: every write settles at once, refused
  const auto home =
      std::filesystem::temp_directory_path() / ("tolvena-writes-race-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  Environment env;
  env.config_dir = home / "tolvena";
  auto core = Core::create(env);
  auto& writes = core->playlist_writes();

  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Shared with the callbacks, which may be heard after the checks.
  auto heard = std::make_shared<std::vector<std::atomic<int>>>(kThreads * kRounds);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        const auto slot = static_cast<std::size_t>(t * kRounds + i);
        const std::uint64_t id = 1 + static_cast<std::uint64_t>(i % 3);
        if (i % 17 == 0) {
          writes.remove(id, [heard, slot](Result<void>) { ++(*heard)[slot]; });
        } else {
          writes.update(id, PlaylistContent{.title = "t", .trackIds = {id}},
                        [heard, slot](Result<PlaylistContent> r) {
                          EXPECT_FALSE(r);
                          ++(*heard)[slot];
                        });
        }
      }
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();

  // A write given after all of them is heard on each playlist.
  auto last = std::make_shared<std::atomic<int>>(0);
  for (std::uint64_t id = 1; id <= 3; ++id)
    writes.update(id, PlaylistContent{.title = "end"},
                  [last](Result<PlaylistContent>) { ++*last; });
  for (int w = 0; w < 2000 && *last < 3; ++w) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(*last, 3);
  // Writes still settling hold the core while they wait for the client; the
  // core ends here once they let go, not on one of its own workers.
  for (int w = 0; w < 2000 && core.use_count() > 1; ++w) std::this_thread::sleep_for(5ms);
  core.reset();
  int total = 0;
  for (auto& h : *heard) {
    EXPECT_LE(h.load(), 1);
    total += h.load();
  }
  EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace tolvena::testing
