// The playback session taking commands on several threads while the audio
// backend reports on its own: no lock taken the wrong way round (a
// deadlock would hang the test), no race (under ThreadSanitizer), and a
// queue that stays whole.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tolvena/core/core.hpp"
#include "tolvena/core/playback/session.hpp"
#include "tolvena/pal/testing/test_platform.hpp"

namespace tolvena::testing {
namespace {

TEST(PlaybackSessionConcurrencyTest, CommandsAndPlayerEventsFromManyThreadsKeepTheQueueWhole) {
  const auto home =
      std::filesystem::temp_directory_path() / ("tolvena-session-race-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  Environment env;
  env.config_dir = home / "tolvena";
  auto core = Core::create(env);
  auto backend = std::make_shared<RecordingPlayerBackend>();
  auto session = core->playback_session(backend);

  std::vector<TrackInfo> list;
  for (std::uint64_t id = 1; id <= 200; ++id) {
    list.push_back(TrackInfo{.id = id, .title = fmt::format("t{}", id)});
  }
  session->dispatch(playback_cmd::playTracks{list, 5});

  constexpr int kRounds = 300;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {  // the person, editing
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      const auto s = session->snapshot();
      if (s.queue.order.size() > 3) {
        const auto key = s.queue.order[s.queue.order.size() - 1];
        session->dispatch(playback_cmd::move{key, static_cast<std::uint32_t>(i % 3)});
      }
      session->dispatch(playback_cmd::addToQueue{std::vector{list[i % 200]}});
      session->dispatch(playback_cmd::setShuffle{i % 2 == 0});
    }
  });
  threads.emplace_back([&] {  // the desktop's controls
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      session->dispatch(i % 2 ? PlaybackCmd{playback_cmd::next{}}
                              : PlaybackCmd{playback_cmd::previous{}});
      session->dispatch(playback_cmd::setRepeat{i % 3 == 0 ? Repeat::all : Repeat::off});
      session->control(player_cmd::setVolume{0.5});
    }
  });
  threads.emplace_back([&] {  // the audio backend
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      backend->report(player_event::position{static_cast<std::uint64_t>(i) * 1000});
      if (i % 50 == 0) backend->report(player_event::endOfStream{});
    }
  });
  go = true;
  for (auto& t : threads) t.join();

  const auto s = session->snapshot();
  EXPECT_EQ(s.queue.order.size(), 200u + kRounds);
  ASSERT_TRUE(s.queue.current);
  EXPECT_LT(*s.queue.current, s.queue.order.size());
  std::vector<bool> seen(s.queue.entries.size(), false);
  for (auto key : s.queue.order) {
    ASSERT_LT(key, seen.size());
    EXPECT_FALSE(seen[key]) << "entry " << key << " twice in the order";
    seen[key] = true;
  }
  backend->attach(nullptr);
  // A save still scheduled keeps the session, and so the core, alive on a
  // worker until its file is written: wait for that before removing the home.
  std::weak_ptr<Core> alive = core;
  session.reset();
  core.reset();
  while (!alive.expired()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tolvena::testing
