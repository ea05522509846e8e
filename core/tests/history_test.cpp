// Recently played: when a track counts as heard, the kept file, and the
// list across a restart.
#include "tolvena/core/persistence/history.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tolvena/core/core.hpp"
#include "tolvena/core/playback/play_tally.hpp"
#include "tolvena/core/viewmodel/history.hpp"

namespace tolvena {
namespace {

using namespace std::chrono_literals;

TrackInfo track(std::uint64_t id) {
  return TrackInfo{
      .id = id, .title = "t" + std::to_string(id), .artist = "a", .durationMs = 60'000};
}

PlayerState at(std::uint64_t id, std::uint64_t pos_ms, bool playing = true) {
  return PlayerState{.current = track(id), .playing = playing, .posMs = pos_ms};
}

// Each step: the state, whether it reports the end, and the track it makes heard (0: none).
struct Step {
  PlayerState state;
  bool ended;
  std::uint64_t heard;
};

TEST(PlayTallyTest, CountsThirtySecondsHeardOrTheEndOncePerPlay) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  std::vector<Step> steady;
  for (std::uint64_t s = 0; s <= 31; ++s)
    steady.push_back({at(1, s * 1000), false, s == 30 ? 1u : 0u});
  const Case cases[] = {
      {"thirty seconds heard, counted once", steady},
      {"a seek is not hearing",
       {{at(1, 0), false, 0}, {at(1, 45'000), false, 0}, {at(1, 46'000), false, 0}}},
      {"paused time is not hearing",
       {{at(1, 0), false, 0}, {at(1, 1'000, false), false, 0}, {at(1, 2'000, false), false, 0}}},
      {"a short track played to its end",
       {{at(2, 0), false, 0}, {at(2, 1'000), false, 0}, {at(2, 12'000), true, 2}}},
      {"a repeat is heard anew",
       {{at(3, 0), false, 0},
        {at(3, 5'000), true, 3},
        {at(3, 0), false, 0},
        {at(3, 900), true, 3}}},
      {"another track starts its own count",
       {{at(4, 29'000), false, 0}, {at(5, 0), false, 0}, {at(5, 2'000), false, 0}}},
      {"nothing current", {{PlayerState{}, true, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayTally tally;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      auto heard = tally.on_state(c.steps[i].state, c.steps[i].ended);
      EXPECT_EQ(heard ? heard->id : 0u, c.steps[i].heard) << "step " << i;
    }
  }
}

TEST(HistoryFileTest, RoundTripsAndSkipsEntriesThatDoNotRead) {
  persistence::History history{.tracks = {track(1), track(2)}};
  history.tracks[0].artworkUrl = "https://i1.example/a.jpg";
  history.tracks[0].artistId = 77;
  history.tracks[1].preview = true;
  for (auto& t : history.tracks) t.durationHuman = duration_human(t.durationMs);
  auto read = persistence::parse_history(persistence::to_json(history));
  ASSERT_TRUE(read) << read.error().chain();
  EXPECT_EQ(*read, history);

  auto partly = persistence::parse_history(
      R"({"tracks":[{"id":5,"title":"x","artist":"y","duration_ms":1000},{"title":"no id"},7,)"
      R"({"id":6,"title":"z","artist":"w","duration_ms":"long"}]})");
  ASSERT_TRUE(partly);
  ASSERT_EQ(partly->tracks.size(), 1u);
  EXPECT_EQ(partly->tracks[0].id, 5u);
  EXPECT_EQ(partly->tracks[0].durationHuman, duration_human(1000));

  EXPECT_FALSE(persistence::parse_history("{\"tracks\": [1,"));
  EXPECT_FALSE(persistence::parse_history(R"({"tracks": {}})"));
}

class HistoryTest : public ::testing::Test {
 protected:
  std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("tolvena-history-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
  }
  void TearDown() override { std::filesystem::remove_all(data); }

  std::shared_ptr<Core> core() const {
    Environment env;
    env.data_dir = data;
    return Core::create(env);
  }
  static bool loaded(const std::shared_ptr<HistoryViewModel>& vm) {
    for (int i = 0; i < 500 && !vm->snapshot().loaded; ++i) std::this_thread::sleep_for(10ms);
    return vm->snapshot().loaded;
  }
  static std::vector<std::uint64_t> ids(const HistoryState& s) {
    std::vector<std::uint64_t> out;
    for (const auto& t : s.tracks) out.push_back(t.id);
    return out;
  }
};

TEST_F(HistoryTest, NewestFirstOnceEachCappedAndKeptAcrossARestart) {
  {
    auto c = core();
    auto vm = c->history_view_model();
    EXPECT_EQ(vm, c->history_view_model());  // one history while it lives
    ASSERT_TRUE(loaded(vm));
    for (std::uint64_t id = 1; id <= HistoryViewModel::kMaxTracks + 2; ++id) vm->record(track(id));
    vm->record(track(5));  // heard again: to the top, not twice
    const auto s = vm->snapshot();
    ASSERT_EQ(s.tracks.size(), HistoryViewModel::kMaxTracks);
    EXPECT_EQ(ids(s)[0], 5u);
    EXPECT_EQ(ids(s)[1], HistoryViewModel::kMaxTracks + 2);
    const auto listed = ids(s);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 5u), 1);
    ASSERT_TRUE(c->settle(5s));
  }
  auto c = core();
  auto vm = c->history_view_model();
  ASSERT_TRUE(loaded(vm));
  EXPECT_EQ(vm->snapshot().tracks.size(), HistoryViewModel::kMaxTracks);
  EXPECT_EQ(ids(vm->snapshot())[0], 5u);

  vm->dispatch(history_cmd::clear{});
  ASSERT_TRUE(c->settle(5s));
  auto again = core()->history_view_model();
  ASSERT_TRUE(loaded(again));
  EXPECT_TRUE(again->snapshot().tracks.empty());
}

TEST_F(HistoryTest, AFileThatDoesNotReadGivesAnEmptyHistoryAndIsReplacedOnTheNextPlay) {
  std::ofstream(data / "history.json") << "{\"tracks\": [";
  auto c = core();
  auto vm = c->history_view_model();
  ASSERT_TRUE(loaded(vm));
  EXPECT_TRUE(vm->snapshot().tracks.empty());
  vm->record(track(9));
  ASSERT_TRUE(c->settle(5s));
  auto kept = c->data_files().load_history();
  ASSERT_EQ(kept.tracks.size(), 1u);
  EXPECT_EQ(kept.tracks[0].id, 9u);
}

}  // namespace
}  // namespace tolvena
