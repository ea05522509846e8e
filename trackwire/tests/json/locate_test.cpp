// Finding a member name repeated within one object: a parsed value keeps only
// the last, so the readers that must refuse repeats look at the text.
#include "trackwire/json/locate.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace trackwire::json {
namespace {

TEST(RepeatedMemberTest, FindsTheFirstRepeatWithinOneObject) {
  struct Row {
    std::string text;
    std::optional<RepeatedMember> repeat;
  };
  const Row rows[] = {
      {R"({"a":1,"b":2})", std::nullopt},
      {R"({"a":1,"a":2})", RepeatedMember{"a", 9, {}}},
      {"{\"a\": 1,\n  \"a\": 2}", RepeatedMember{"a", 13, {}}},
      // Escapes are compared unescaped.
      {R"({"url":"x","u\u0072l":"y"})", RepeatedMember{"url", 20, {}}},
      {R"({"\"q\"":1,"\u0022q\u0022":2})", RepeatedMember{"\"q\"", 25, {}}},
      // The same name in sibling or nested objects is no repeat.
      {R"([{"id":1},{"id":2}])", std::nullopt},
      {R"({"a":{"a":{"a":1}},"b":{"a":2}})", std::nullopt},
      {R"({"x":[{"id":1},{"id":2,"id":3}]})",
       RepeatedMember{"id", 26, {PathSegment("x"), PathSegment(std::size_t{1})}}},
      {R"({"outer":{"k":1,"inner":{"k":2},"k":3}})",
       RepeatedMember{"k", 34, {PathSegment("outer")}}},
      // Names inside string values are not members.
      {R"({"a":"\"a\":1,","b":"{\"a\":2}"})", std::nullopt},
      {R"({"a":"}","a":"{"})", RepeatedMember{"a", 11, {}}},
      // Of two repeats, the one whose second occurrence comes first.
      {R"({"a":1,"b":{"c":1,"c":2},"a":2})", RepeatedMember{"c", 20, {PathSegment("b")}}},
      {R"([[],[{}],[{"":0,"":1}]])",
       RepeatedMember{"", 17, {PathSegment(std::size_t{2}), PathSegment(std::size_t{0})}}},
      {"[1, true, null, \"s\"]", std::nullopt},
      {"{}", std::nullopt},
      {"7", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(repeated_member(row.text), row.repeat) << row.text;
    if (row.repeat) {
      EXPECT_EQ(row.text[row.repeat->offset], '"') << row.text;
    }
  }
}

TEST(RepeatedMemberTest, AFilterCountsOnlyTheRootOrOneName) {
  struct Row {
    std::string text;
    RepeatFilter filter;
    std::optional<std::size_t> offset;
  };
  const std::string nested = R"({"x":{"url":1,"url":2},"url":3})";
  const std::string two = R"({"a":1,"a":2,"url":3,"url":4})";
  const Row rows[] = {
      {nested, {.root_only = true}, std::nullopt},
      {nested, {.name = "url"}, 18},
      {nested, {.root_only = true, .name = "url"}, std::nullopt},
      {two, {.root_only = true}, 9},
      {two, {.root_only = true, .name = "url"}, 25},
      {two, {.name = "b"}, std::nullopt},
      {R"([{"url":1,"url":2}])", {.root_only = true, .name = "url"}, std::nullopt},
      {R"({"a":[{"url":1}],"url":2,"u\u0072l":3})", {.root_only = true, .name = "url"}, 34},
  };
  for (const auto& row : rows) {
    const auto repeat = repeated_member(row.text, row.filter);
    EXPECT_EQ(repeat ? std::optional(repeat->offset) : std::nullopt, row.offset) << row.text;
  }
}

}  // namespace
}  // namespace trackwire::json
