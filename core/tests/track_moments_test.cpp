// A track's moments as values: a waveform document judged and scaled, the
// levels reduced to a bar's width, and comments kept only with a moment on
// the track.
#include "tolvena/core/playback/track_moments.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "trackwire/models/moments.hpp"

namespace tolvena {
namespace {

// Each row's samples are scaled by 255 / height, rounded to nearest and clamped to 0..255. For
// example 70 of 140 gives 127.5, kept as 128, and 35.5 of 140 gives 64.66, kept as 65. The
// samples' own count is used even when it differs from the declared width.
TEST(WaveformTest, ADocumentIsScaledToItsHeightAndClamped) {
  struct Row {
    const char* body;
    std::vector<std::uint8_t> levels;
  };
  const Row rows[] = {
      {R"({"width":3,"height":140,"samples":[0,70,140]})", {0, 128, 255}},
      // Negative is silence and huge is full; a count other than the width is used.
      {R"({"width":1800,"height":140,"samples":[-50,1e9,35.5]})", {0, 255, 65}},
      {R"({"width":1,"height":0.5,"samples":[0.25]})", {128}},
  };
  for (const auto& row : rows) {
    auto waveform = waveform_from_json(row.body);
    ASSERT_TRUE(waveform) << row.body << ": " << waveform.error().chain();
    EXPECT_EQ(waveform->levels, row.levels) << row.body;
  }

  // One leading sample plus kMaxSamples more gives one more than the limit, so the largest count
  // just past the cap is refused.
  std::string too_many = R"({"width":1,"height":1,"samples":[0)";
  for (std::size_t i = 0; i < Waveform::kMaxSamples; ++i) too_many += ",1";
  too_many += "]}";
  // Zero or negative height, zero width, cut-off JSON, a missing height and too many samples are
  // all refused, each as a parse error rather than another kind.
  for (const std::string& body : {std::string(R"({"width":3,"height":0,"samples":[1,2,3]})"),
                                  std::string(R"({"width":3,"height":-1,"samples":[1]})"),
                                  std::string(R"({"width":0,"height":140,"samples":[]})"),
                                  std::string(R"({"width":3,"height":140,"samples":[1,2)"),
                                  std::string(R"({"width":3,"samples":[1,2,3]})"), too_many}) {
    auto refused = waveform_from_json(body);
    ASSERT_FALSE(refused) << body.substr(0, 60);
    EXPECT_EQ(refused.error().kind(), ErrorKind::parse) << refused.error().chain();
  }
}

// With no more bars than samples each bar takes the maximum of its share. Six samples in three
// bars pair up as (10,200), (30,40) and (255,0), giving 200, 40 and 255. The floats are compared
// exactly, so reduce must yield level / 255.0F.
TEST(WaveformTest, ReducingTakesTheLoudestOfEachShare) {
  const Waveform w{{10, 200, 30, 40, 255, 0}};
  struct Row {
    std::size_t bars;
    std::vector<std::uint8_t> expected;  // levels of the bars
  };
  const Row rows[] = {
      {6, {10, 200, 30, 40, 255, 0}},
      {3, {200, 40, 255}},
      {2, {200, 255}},
      {1, {255}},
      // More bars than samples: each takes the sample under its middle.
      {12, {10, 10, 200, 200, 30, 30, 40, 40, 255, 255, 0, 0}},
      {0, {}},
  };
  // Twelve bars over six samples put bar i's middle at (i + 0.5) / 2, so bars 0 and 1 read sample
  // 0 and bars 2 and 3 read sample 1.
  for (const auto& row : rows) {
    std::vector<float> expected;
    for (auto level : row.expected) expected.push_back(static_cast<float>(level) / 255.0F);
    EXPECT_EQ(w.reduce(row.bars), expected) << row.bars << " bars";
  }
  EXPECT_TRUE(Waveform{}.reduce(100).empty());
}

// A moment is kept only when present, not negative and no later than the duration, which is
// inclusive: 225,000 is kept and 225,001 dropped. A zero duration drops the upper bound, yet
// extreme moments such as 9e15 and 1e300 are still refused. The body passes through unchanged,
// markup included.
TEST(TimedCommentTest, OnlyAMomentWithinTheTrackPutsACommentOnTheBar) {
  auto comment = [](std::optional<double> at) {
    return trackwire::Comment{7, "<i>hi</i>", at, {3, "ann", "https://i1.example/a.jpg"}};
  };
  struct Row {
    std::optional<double> at;
    std::uint64_t duration_ms;
    std::optional<std::uint64_t> kept_at;
  };
  const Row rows[] = {
      {61'500.0, 225'000, 61'500},
      {0.0, 225'000, 0},
      {225'000.0, 225'000, 225'000},
      {225'001.0, 225'000, {}},
      {std::nullopt, 225'000, {}},
      {-1.0, 225'000, {}},
      {3'600'000.0, 0, 3'600'000},
      {9e15, 0, {}},
      {1e300, 0, {}},
  };
  for (const auto& row : rows) {
    auto timed = timed_comment(comment(row.at), row.duration_ms);
    // -99 only marks a missing moment in the failure message.
    const auto label = fmt::format("at {} of {}", row.at.value_or(-99), row.duration_ms);
    ASSERT_EQ(timed.has_value(), row.kept_at.has_value()) << label;
    if (!timed) continue;
    EXPECT_EQ(*timed,
              (TimedComment{7, *row.kept_at, "<i>hi</i>", 3, "ann", "https://i1.example/a.jpg"}))
        << label;
  }
}

}  // namespace
}  // namespace tolvena
