#include "tolvena/core/viewmodel/queue.hpp"

#include <gtest/gtest.h>

#include "recording_observer.hpp"
#include "tolvena/core/core.hpp"

namespace tolvena {
namespace {

// Builds tracks from a pattern: '.' playable, 'D' DRM-protected, 'B' not
// offered in the listener's country.
TrackList tracks(std::string_view pattern, std::uint64_t first_id = 1) {
  std::vector<TrackInfo> out;
  for (char c : pattern) {
    TrackInfo t;
    t.id = first_id++;
    t.title = "t" + std::to_string(t.id);
    t.drmProtected = c == 'D';
    t.blocked = c == 'B';
    out.push_back(std::move(t));
  }
  return out;
}

class QueueTest : public ::testing::Test {
 protected:
  std::shared_ptr<Core> core = Core::create();
  std::shared_ptr<QueueViewModel> queue = core->queue_view_model();
  std::shared_ptr<testing::RecordingObserver<QueueState>> observer =
      std::make_shared<testing::RecordingObserver<QueueState>>();

  void SetUp() override { queue->subscribe(observer); }
  std::optional<std::uint32_t> index() const { return queue->snapshot().currentIndex; }
};

TEST_F(QueueTest, StartsEmpty) {
  EXPECT_TRUE(queue->snapshot().tracks.empty());
  EXPECT_EQ(index(), std::nullopt);
  EXPECT_EQ(queue->current(), std::nullopt);
  EXPECT_EQ(queue->next_playable_index(), std::nullopt);
  EXPECT_EQ(queue->prev_playable_index(), std::nullopt);
}

TEST_F(QueueTest, ReplaceClampsTheStartIndex) {
  struct Row {
    std::string_view pattern;
    std::uint32_t start;
    std::optional<std::uint32_t> expected;
  };
  const Row rows[] = {
      {"", 0, std::nullopt}, {"", 5, std::nullopt}, {"...", 7, 2},
      {"...", 1, 1},         {"D..", 0, 0},  // the start may be unplayable
  };
  for (const auto& row : rows) {
    queue->dispatch(queue_cmd::replace{tracks(row.pattern), row.start});
    EXPECT_EQ(index(), row.expected) << row.pattern << " start " << row.start;
  }
}

TEST_F(QueueTest, NextAndPrevSkipWhatCannotPlayWithoutWrapping) {
  struct Row {
    std::string_view pattern;
    std::uint32_t from;
    std::optional<std::uint32_t> next;  // nothing: stays put
    std::optional<std::uint32_t> prev;
  };
  const Row rows[] = {
      {".DD.", 0, 3, std::nullopt},
      {"....", 3, std::nullopt, 2},  // last track: next changes nothing
      {".DDD", 0, std::nullopt, std::nullopt},
      {".DD.", 3, std::nullopt, 0},
      {"DD.D", 2, std::nullopt, std::nullopt},
      {"D...", 1, 2, std::nullopt},
      {".BD.", 0, 3, std::nullopt},
      {"B.B", 1, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " from " + std::to_string(row.from));
    queue->dispatch(queue_cmd::replace{tracks(row.pattern), row.from});
    EXPECT_EQ(queue->next_playable_index(), row.next);
    EXPECT_EQ(queue->prev_playable_index(), row.prev);

    const auto before = observer->count();
    queue->dispatch(queue_cmd::next{});
    EXPECT_EQ(index(), row.next.value_or(row.from));
    EXPECT_EQ(observer->count(), before + 1);  // publishes even when nothing moved

    queue->dispatch(queue_cmd::jumpTo{row.from});
    queue->dispatch(queue_cmd::prev{});
    EXPECT_EQ(index(), row.prev.value_or(row.from));
  }
}

TEST_F(QueueTest, JumpToClampsAndMayLandOnProtectedTrack) {
  queue->dispatch(queue_cmd::jumpTo{3});
  EXPECT_EQ(index(), std::nullopt);  // empty queue: nothing changes

  queue->dispatch(queue_cmd::replace{tracks(".D."), 0});
  queue->dispatch(queue_cmd::jumpTo{1});
  EXPECT_EQ(index(), 1u);
  EXPECT_EQ(queue->current()->id, 2u);
  queue->dispatch(queue_cmd::jumpTo{99});
  EXPECT_EQ(index(), 2u);
}

TEST_F(QueueTest, AppendKeepsTheCurrentIndex) {
  queue->dispatch(queue_cmd::append{tracks("..")});
  EXPECT_EQ(index(), std::nullopt);  // appending to an empty queue sets no current track
  EXPECT_EQ(queue->current(), std::nullopt);
  EXPECT_EQ(queue->snapshot().tracks.size(), 2u);

  queue->dispatch(queue_cmd::jumpTo{1});
  queue->dispatch(queue_cmd::append{tracks("D.", 10)});
  const auto s = queue->snapshot();
  ASSERT_EQ(s.tracks.size(), 4u);
  EXPECT_EQ(s.tracks[2].id, 10u);
  EXPECT_EQ(s.tracks[3].id, 11u);
  EXPECT_EQ(index(), 1u);
  EXPECT_EQ(queue->next_playable_index(), 3u);
}

TEST_F(QueueTest, ClearEmptiesAndNextThenDoesNothing) {
  queue->dispatch(queue_cmd::replace{tracks("..."), 1});
  queue->dispatch(queue_cmd::clear{});
  queue->dispatch(queue_cmd::next{});
  EXPECT_TRUE(queue->snapshot().tracks.empty());
  EXPECT_EQ(index(), std::nullopt);
}

TEST_F(QueueTest, ReplaceKeepsTheGivenListWithoutCopyingIt) {
  const auto list = tracks("....");
  queue->dispatch(queue_cmd::replace{list, 0});
  EXPECT_TRUE(queue->snapshot().tracks.same(list));
  EXPECT_TRUE(observer->last().tracks.same(list));
}

TEST_F(QueueTest, TwoQueuesDoNotShareState) {
  auto other = core->queue_view_model();
  queue->dispatch(queue_cmd::replace{tracks(".."), 1});
  EXPECT_TRUE(other->snapshot().tracks.empty());
}

}  // namespace
}  // namespace tolvena
