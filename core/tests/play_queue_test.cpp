#include "tolvena/core/playback/play_queue.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tolvena {
namespace {

// Tracks from a pattern: '.' playable, 'D' DRM-protected, 'B' not offered
// in the listener's country. Ids count from `first_id`.
TrackList tracks(std::string_view pattern, std::uint64_t first_id = 1) {
  std::vector<TrackInfo> out;
  for (char c : pattern) {
    TrackInfo t;
    t.id = first_id++;
    t.title = fmt::format("t{}", t.id);
    t.drmProtected = c == 'D';
    t.blocked = c == 'B';
    out.push_back(std::move(t));
  }
  return out;
}

// The track ids in play order.
std::vector<std::uint64_t> ids(const PlayQueue& q) {
  std::vector<std::uint64_t> out;
  for (auto key : q.view().order) out.push_back(q.view().entries[key].id);
  return out;
}

std::uint64_t current_id(const PlayQueue& q) {
  auto t = q.current_track();
  return t ? t->id : 0;
}

std::uint32_t key_of(const PlayQueue& q, std::uint64_t id) {
  for (auto key : q.view().order) {
    if (q.view().entries[key].id == id) return key;
  }
  ADD_FAILURE() << "no entry for track " << id;
  return 0;
}

class PlayQueueTest : public ::testing::Test {
 protected:
  std::mt19937_64 random{7};
  PlayQueue q;
  void make(std::string_view pattern, std::uint32_t start) {
    q.replace(tracks(pattern), start, random);
  }
};

TEST_F(PlayQueueTest, ReplaceClampsTheStart) {
  struct Row {
    std::string_view pattern;
    std::uint32_t start;
    std::optional<std::uint32_t> current;
  };
  const Row rows[] = {{"", 0, std::nullopt},
                      {"", 5, std::nullopt},
                      {"...", 7, 2},
                      {"...", 1, 1},
                      {"D..", 0, 0}};  // the start may be unplayable
  for (const auto& row : rows) {
    make(row.pattern, row.start);
    EXPECT_EQ(q.view().current, row.current) << row.pattern << " from " << row.start;
    EXPECT_EQ(q.view().autoplayFrom, row.pattern.size());
  }
}

// Where the queue goes at a track's end and on the person's Next and
// Previous, for each repeat mode, skipping what cannot play.
TEST_F(PlayQueueTest, NextAndPreviousFollowRepeatAndSkipWhatCannotPlay) {
  struct Row {
    std::string_view pattern;
    std::uint32_t from;
    Repeat repeat;
    std::optional<std::uint32_t> at_end, next, previous;
  };
  const auto off = Repeat::off, all = Repeat::all, one = Repeat::one;
  const Row rows[] = {
      {".DB.", 0, off, 3, 3, std::nullopt},
      {"....", 3, off, std::nullopt, std::nullopt, 2},
      {".DDD", 0, off, std::nullopt, std::nullopt, std::nullopt},
      {"DD.D", 2, off, std::nullopt, std::nullopt, std::nullopt},
      // Repeat all wraps both ways, past what cannot play.
      {"D.B.", 3, all, 1, 1, 1},
      {".B.", 0, all, 2, 2, 2},
      {".", 0, all, 0, 0, std::nullopt},  // one track: it starts again
      // Repeat one stays on the track at its end; Next still moves on.
      {"...", 1, one, 1, 2, 0},
      {"...", 2, one, 2, std::nullopt, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " from " + std::to_string(row.from) + " repeat " +
                 std::to_string(static_cast<int>(row.repeat)));
    make(row.pattern, row.from);
    q.set_repeat(row.repeat);
    EXPECT_EQ(q.next_position(true), row.at_end);
    EXPECT_EQ(q.next_position(false), row.next);
    EXPECT_EQ(q.previous_position(), row.previous);
  }
}

TEST_F(PlayQueueTest, ShuffleKeepsTheCurrentTrackAndOffRestoresTheOrderAroundIt) {
  make("..........", 4);  // ids 1..10, track 5 playing
  q.add_autoplay(*tracks("..", 100));
  q.set_shuffle(true, random);
  EXPECT_TRUE(q.shuffled());
  EXPECT_EQ(q.view().current, 0u);
  EXPECT_EQ(current_id(q), 5u);
  auto shuffled = ids(q);
  EXPECT_EQ(std::set(shuffled.begin(), shuffled.end()).size(), 12u);
  EXPECT_EQ(std::vector(shuffled.end() - 2, shuffled.end()), (std::vector<std::uint64_t>{100, 101}))
      << "autoplay's tracks stay after the person's";
  EXPECT_NE(std::vector(shuffled.begin() + 1, shuffled.end() - 2),
            (std::vector<std::uint64_t>{1, 2, 3, 4, 6, 7, 8, 9, 10}));

  // Put next while shuffled: next now, and still next once shuffle is off.
  q.play_next(*tracks(".", 50));
  EXPECT_EQ(ids(q)[1], 50u);
  q.jump(1);  // 50 plays
  q.jump(0);  // back to 5
  q.set_shuffle(false, random);
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 50, 6, 7, 8, 9, 10, 100, 101}));
  EXPECT_EQ(current_id(q), 5u);
  EXPECT_EQ(q.view().autoplayFrom, 11u);
}

// Every order of four tracks after the current one is about as likely.
TEST_F(PlayQueueTest, ShuffleIsUniform) {
  std::map<std::vector<std::uint64_t>, int> seen;
  constexpr int kRuns = 24'000;
  for (int i = 0; i < kRuns; ++i) {
    make(".....", 0);
    q.set_shuffle(true, random);
    seen[ids(q)] += 1;
    q.set_shuffle(false, random);
  }
  ASSERT_EQ(seen.size(), 24u);  // 4! orders, the current track always first
  for (const auto& [order, count] : seen) {
    EXPECT_EQ(order[0], 1u);
    EXPECT_NEAR(count, kRuns / 24, kRuns / 24 / 5) << "an order came up unusually often or rarely";
  }
}

TEST_F(PlayQueueTest, ANewQueueWhileShuffledStartsWithTheChosenTrack) {
  q.set_shuffle(true, random);
  make("......", 3);
  EXPECT_EQ(current_id(q), 4u);
  EXPECT_EQ(q.view().current, 0u);
  q.set_shuffle(false, random);
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(q.view().current, 3u);
}

TEST_F(PlayQueueTest, EditsPutTracksWhereThePersonMeansAndKeepSections) {
  make("....", 1);  // 1 [2] 3 4
  q.add_autoplay(*tracks("..", 100));
  q.play_next(*tracks(".", 50));
  q.add(*tracks(".", 60));
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 50, 3, 4, 60, 100, 101}));
  EXPECT_EQ(q.view().autoplayFrom, 6u);
  const auto sections = [&] {
    std::string out;
    for (std::uint32_t i = 0; i < q.size(); ++i)
      out += "ENnA"[static_cast<int>(section_of(q.view(), i))];
    return out;
  };
  EXPECT_EQ(sections(), "ENnnnnAA");

  EXPECT_FALSE(q.remove(key_of(q, 2))) << "the playing track stays";
  EXPECT_TRUE(q.remove(key_of(q, 3)));
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 50, 4, 60, 100, 101}));
  // Dropped among autoplay's tracks it is one of them; dropped above them,
  // one of the person's.
  EXPECT_TRUE(q.move(key_of(q, 50), 5));
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 4, 60, 100, 50, 101}));
  EXPECT_EQ(sections(), "ENnnAAA");
  EXPECT_TRUE(q.move(key_of(q, 101), 2));
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 101, 4, 60, 100, 50}));
  EXPECT_EQ(sections(), "ENnnnAA");
  // Moving the playing track keeps it playing.
  EXPECT_TRUE(q.move(key_of(q, 2), 0));
  EXPECT_EQ(current_id(q), 2u);
  EXPECT_EQ(q.view().current, 0u);
  // A track queued twice is two entries; each edit names one of them.
  q.add(*tracks(".", 4));
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{2, 1, 101, 4, 60, 4, 100, 50}));
  EXPECT_TRUE(q.remove(q.view().order[5]));
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{2, 1, 101, 4, 60, 100, 50}));
}

TEST_F(PlayQueueTest, ClearKeepsThePlayingTrackAndUndoBringsTheRestBack) {
  make(".....", 2);
  q.set_shuffle(true, random);
  const auto before = ids(q);
  q.clear();
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(current_id(q), 3u);
  ASSERT_TRUE(q.can_undo_clear());
  EXPECT_TRUE(q.undo_clear());
  EXPECT_EQ(ids(q), before);
  EXPECT_EQ(current_id(q), 3u);
  EXPECT_FALSE(q.can_undo_clear()) << "once";
  q.set_shuffle(false, random);
  EXPECT_EQ(ids(q), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));

  // An edit after the clear, or another track playing, ends the offer.
  q.clear();
  q.add(*tracks(".", 9));
  EXPECT_FALSE(q.undo_clear());
  make("...", 0);
  q.clear();
  q.add_autoplay(*tracks("", 1));  // nothing added: the offer stands
  EXPECT_TRUE(q.can_undo_clear());
  q.play_next(*tracks(".", 7));
  q.jump(1);
  EXPECT_FALSE(q.can_undo_clear());
}

TEST_F(PlayQueueTest, ASavedQueueComesBackWithItsShuffleAndSections) {
  make("......", 2);
  q.add_autoplay(*tracks(".", 100));
  q.set_shuffle(true, random);
  q.set_repeat(Repeat::one);
  PlayQueue::Saved saved;
  for (auto key : q.view().order) saved.entries.push_back(q.view().entries[key]);
  saved.unshuffled = q.unshuffled_positions();
  saved.current = q.view().current;
  saved.autoplayFrom = q.view().autoplayFrom;
  saved.shuffled = true;
  saved.repeat = q.repeat();

  auto back = PlayQueue::restore(saved);
  EXPECT_EQ(ids(back), ids(q));
  EXPECT_EQ(current_id(back), 3u);
  EXPECT_EQ(back.repeat(), Repeat::one);
  EXPECT_EQ(back.view().autoplayFrom, 6u);
  back.set_shuffle(false, random);
  EXPECT_EQ(ids(back), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 100}));

  // An order to return to that is no permutation is not believed.
  saved.unshuffled = {0, 0, 1};
  auto odd = PlayQueue::restore(saved);
  odd.set_shuffle(false, random);
  EXPECT_EQ(ids(odd), ids(q));
}

}  // namespace
}  // namespace tolvena
