// The texts of state.json and settings.json: exact compact output in key
// order, and readers that are strict where the format is and lenient where it
// allows.
#include "tolvena/core/persistence/state_and_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvena::persistence {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

TEST(StateTextTest, WritesCompactInKeyOrderAndReadsBack) {
  struct Row {
    State state;
    const char* text;
  };
  // State is filled in member order: queue_ids, current_index, current_track_id, pos_ms,
  // unshuffled, repeat, autoplay_from. When the last three are left out they are written as null,
  // "off" and null.
  const Row rows[] = {
      {{{101, 202, 303}, 1, 202, 45000},
       R"({"queue_ids":[101,202,303],"current_index":1,"current_track_id":202,"pos_ms":45000,)"
       R"("unshuffled":null,"repeat":"off","autoplay_from":null})"},
      {{{}, std::nullopt, std::nullopt, 0},
       R"({"queue_ids":[],"current_index":null,"current_track_id":null,"pos_ms":0,)"
       R"("unshuffled":null,"repeat":"off","autoplay_from":null})"},
      {{{kMaxU64}, 0, kMaxU64, kMaxU64},
       R"({"queue_ids":[18446744073709551615],"current_index":0,"current_track_id":18446744073709551615,"pos_ms":18446744073709551615,)"
       R"("unshuffled":null,"repeat":"off","autoplay_from":null})"},
      // Shuffled, repeating one, with autoplay's tracks at the end; a track
      // queued twice is there twice.
      {{{7, 8, 7, 9}, 0, 7, 10, std::vector<std::uint64_t>{1, 0, 2, 3}, "one", 3},
       R"({"queue_ids":[7,8,7,9],"current_index":0,"current_track_id":7,"pos_ms":10,)"
       R"("unshuffled":[1,0,2,3],"repeat":"one","autoplay_from":3})"},
  };
  // Every row is both written and read back, so the writer and the reader must agree on the exact
  // text.
  for (const auto& row : rows) {
    EXPECT_EQ(to_json(row.state), row.text);
    auto back = parse_state(row.text);
    ASSERT_TRUE(back) << row.text << ": " << back.error().chain();
    EXPECT_EQ(*back, row.state);
  }
}

// Only queue_ids and pos_ms are required, and their order in the text does not matter. Unknown
// keys are skipped, even when they hold nested values.
TEST(StateTextTest, OptionalKeysMayBeMissingAndUnknownKeysAreIgnored) {
  // Files written before shuffle and repeat existed read as neither.
  auto state = parse_state(R"({"pos_ms":7,"extra":{"x":[1]},"queue_ids":[3]})");
  ASSERT_TRUE(state) << state.error().chain();
  // Members not in the text take their defaults, so this equals a State built from the four
  // required values.
  EXPECT_EQ(*state, (State{{3}, std::nullopt, std::nullopt, 7}));
  // A repeat mode from a later version is no repeat at all.
  auto later = parse_state(R"({"queue_ids":[3],"pos_ms":0,"repeat":"shuffle-all"})");
  ASSERT_TRUE(later) << later.error().chain();
  EXPECT_EQ(later->repeat, "off");
}

// Each message names the failing value's path, what it is and what was
// expected, and where it ends in the text.
TEST(StateTextTest, RejectsTheWholeTextOnAnyFault) {
  struct Row {
    const char* text;
    const char* error;
  };
  // The column is where the failing value ends. For example, `{"pos_ms":-1` ends its -1 at column
  // 27, and incomplete input reports one column past the end: `{"queue_ids":[1,2` is 17
  // characters, so column 18.
  const Row rows[] = {
      {"", "incomplete JSON at line 1 column 1"},
      {R"({"queue_ids":[1,2)", "incomplete JSON at line 1 column 18"},
      {"{\"queue_ids\":[],\n\"pos_ms\":0}}", "extra data at line 2 column 12"},
      {R"({"queue_ids":[],"pos_ms":0} // saved)", "extra data at line 1 column 29"},
      {"{\"queue_ids\":[],\"pos_ms\":0,\"repeat\":\"\xC3\"}", "syntax error at line 1 column 38"},
      {"[]", "invalid type: an array, expected an object at line 1 column 2"},
      {R"({"pos_ms":0})", "missing field `queue_ids` at line 1 column 12"},
      {R"({"queue_ids":[]})", "missing field `pos_ms` at line 1 column 16"},
      {R"({"queue_ids":null,"pos_ms":0})",
       "queue_ids: invalid type: null, expected an array at line 1 column 17"},
      {R"({"queue_ids":[1,-2],"pos_ms":0})",
       "queue_ids[1]: invalid value: integer `-2`, expected u64 at line 1 column 18"},
      {"{\n  \"queue_ids\": [1,\n    -2],\n  \"pos_ms\": 0\n}",
       "queue_ids[1]: invalid value: integer `-2`, expected u64 at line 3 column 6"},
      {R"({"queue_ids":[1.0],"pos_ms":0})",
       "queue_ids[0]: invalid type: floating point `1.0`, expected u64 at line 1 column 17"},
      {R"({"queue_ids":["7"],"pos_ms":0})",
       R"(queue_ids[0]: invalid type: string "7", expected u64 at line 1 column 17)"},
      {R"({"queue_ids":[18446744073709551616],"pos_ms":0})",
       "queue_ids[0]: invalid type: floating point `1.8446744073709552e+19`, expected u64 at line "
       "1 column 34"},
      {R"({"queue_ids":[],"pos_ms":-1})",
       "pos_ms: invalid value: integer `-1`, expected u64 at line 1 column 27"},
      {R"({"queue_ids":[],"current_index":"1","pos_ms":0})",
       R"(current_index: invalid type: string "1", expected u64 at line 1 column 35)"},
      {R"({"queue_ids":[],"current_track_id":true,"pos_ms":0})",
       "current_track_id: invalid type: boolean `true`, expected u64 at line 1 column 39"},
      {R"({"queue_ids":[],"pos_ms":0,"unshuffled":[0,"1"]})",
       R"(unshuffled[1]: invalid type: string "1", expected u64 at line 1 column 46)"},
      {R"({"queue_ids":[],"pos_ms":0,"unshuffled":{"0":1}})",
       "unshuffled: invalid type: an object, expected an array at line 1 column 47"},
      {R"({"queue_ids":[],"pos_ms":0,"repeat":1})",
       "repeat: invalid type: integer `1`, expected a string at line 1 column 37"},
      {R"({"queue_ids":[],"pos_ms":0,"autoplay_from":-3})",
       "autoplay_from: invalid value: integer `-3`, expected u64 at line 1 column 45"},
  };
  // Any fault fails the whole parse; no partly read State is returned.
  for (const auto& row : rows) {
    auto state = parse_state(row.text);
    ASSERT_FALSE(state) << row.text;
    EXPECT_EQ(state.error().chain(), row.error) << row.text;
  }
}

// Settings is filled in member order: volume, sidebar_width, sidebar_visible,
// dismissed_update_version, autoplay, show_comments. The empty row gives the defaults 1.0, 240,
// true, null, true, true.
TEST(SettingsTextTest, WritesCompactInKeyOrderAndReadsBack) {
  struct Row {
    Settings settings;
    const char* text;
  };
  // Volumes always keep a decimal point (1.0, 0.0). 4294967295 is the largest u32. In the version
  // string the quotes and the backslash are escaped, while é is written as is.
  const Row rows[] = {
      {{},
       R"({"volume":1.0,"sidebar_width":240,"sidebar_visible":true,"dismissed_update_version":null,"autoplay":true,"show_comments":true})"},
      {{0.3, 0, false, "0.2.0", false, false},
       R"({"volume":0.3,"sidebar_width":0,"sidebar_visible":false,"dismissed_update_version":"0.2.0","autoplay":false,"show_comments":false})"},
      {{0.0, 4294967295u, true, "v\"1\"\\é"},
       R"({"volume":0.0,"sidebar_width":4294967295,"sidebar_visible":true,"dismissed_update_version":"v\"1\"\\é","autoplay":true,"show_comments":true})"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(to_json(row.settings), row.text);
    auto back = parse_settings(row.text);
    ASSERT_TRUE(back) << row.text << ": " << back.error().chain();
    EXPECT_EQ(*back, row.settings);
  }
}

TEST(SettingsTextTest, AVolumeThatIsNotFiniteIsWrittenAsNullAndReadAsTheDefault) {
  for (double volume : {kNaN, kInf, -kInf}) {
    // Only the first four members are given; autoplay and show_comments keep their true defaults.
    const Settings saved{volume, 300, false, "0.2.0"};
    const auto text = to_json(saved);
    EXPECT_EQ(
        text,
        R"({"volume":null,"sidebar_width":300,"sidebar_visible":false,"dismissed_update_version":"0.2.0","autoplay":true,"show_comments":true})");
    auto back = parse_settings(text);
    ASSERT_TRUE(back) << back.error().chain();
    // Only the volume falls back; the rest of the file survives.
    EXPECT_EQ(*back, (Settings{1.0, 300, false, "0.2.0"}));
  }
}

// Every key may be missing. An integer volume reads as a double, and a volume outside 0 to 1 is
// clamped to the nearer end: 7.5 becomes 1.0 and -0.25 becomes 0.0. Unknown keys such as "theme"
// are ignored.
TEST(SettingsTextTest, ReadsEveryKeyAsOptional) {
  struct Row {
    const char* text;
    Settings settings;
  };
  const Row rows[] = {
      {"{}", {}},
      {R"({"volume":0.5})", {0.5, 240, true, std::nullopt}},
      {R"({"volume":1})", {1.0, 240, true, std::nullopt}},
      {R"({"volume":7.5,"sidebar_width":300})", {1.0, 300, true, std::nullopt}},  // clamped
      {R"({"volume":-0.25})", {0.0, 240, true, std::nullopt}},
      {R"({"sidebar_visible":false,"dismissed_update_version":null})",
       {1.0, 240, false, std::nullopt}},
      {R"({"theme":"dark","dismissed_update_version":"1.2.3"})", {1.0, 240, true, "1.2.3"}},
  };
  for (const auto& row : rows) {
    auto settings = parse_settings(row.text);
    ASSERT_TRUE(settings) << row.text << ": " << settings.error().chain();
    EXPECT_EQ(*settings, row.settings) << row.text;
  }
}

// A member that may be missing is still typed when present: only the volume
// may be null.
TEST(SettingsTextTest, RejectsTheWholeTextOnAWrongType) {
  struct Row {
    const char* text;
    const char* error;
  };
  // JSON has no NaN literal or comments, so both are syntax errors. 4294967296 is one past the
  // largest u32 and fails as an invalid integer value. This differs from the too-large u64 in the
  // state rows, which reads as floating point.
  const Row rows[] = {
      {"", "incomplete JSON at line 1 column 1"},
      {"NaN", "syntax error at line 1 column 1"},
      {R"({"volume":NaN})", "syntax error at line 1 column 11"},
      {R"({"volume":0.5,/*quiet*/"autoplay":false})", "syntax error at line 1 column 15"},
      {R"("volume")", R"(invalid type: string "volume", expected an object at line 1 column 8)"},
      {R"({"volume":"loud"})",
       R"(volume: invalid type: string "loud", expected f64 at line 1 column 16)"},
      {R"({"volume":true})",
       "volume: invalid type: boolean `true`, expected f64 at line 1 column 14"},
      {R"({"sidebar_width":-1})",
       "sidebar_width: invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {R"({"sidebar_width":240.0})",
       "sidebar_width: invalid type: floating point `240.0`, expected u32 at line 1 column 22"},
      {R"({"sidebar_width":4294967296})",
       "sidebar_width: invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
      {R"({"sidebar_width":null})",
       "sidebar_width: invalid type: null, expected u32 at line 1 column 21"},
      {R"({"sidebar_visible":1})",
       "sidebar_visible: invalid type: integer `1`, expected a boolean at line 1 column 20"},
      {R"({"sidebar_visible":null})",
       "sidebar_visible: invalid type: null, expected a boolean at line 1 column 23"},
      {R"({"dismissed_update_version":2})",
       "dismissed_update_version: invalid type: integer `2`, expected a string at line 1 column "
       "29"},
      {R"({"autoplay":"yes"})",
       R"(autoplay: invalid type: string "yes", expected a boolean at line 1 column 17)"},
      {R"({"autoplay":null})",
       "autoplay: invalid type: null, expected a boolean at line 1 column 16"},
  };
  // As with state, a single wrong type rejects the whole file rather than falling back to that
  // member's default.
  for (const auto& row : rows) {
    auto settings = parse_settings(row.text);
    ASSERT_FALSE(settings) << row.text;
    EXPECT_EQ(settings.error().chain(), row.error) << row.text;
  }
}

}  // namespace
}  // namespace tolvena::persistence
