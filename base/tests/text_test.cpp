// The ASCII helpers and text positions every parser's messages and matches
// rely on.
#include <gtest/gtest.h>

#include "tolvena/ascii.hpp"
#include "tolvena/text_position.hpp"

namespace tolvena {
namespace {

TEST(AsciiTest, TrimsOnlyTheGivenCharactersAtTheEnds) {
  struct Row {
    std::string_view text;
    std::string_view chars;
    std::string_view trimmed;
  };
  const Row rows[] = {
      {" \ta b\t ", ascii::kBlanks, "a b"},
      {"value\r\n", ascii::kBlanks, "value\r\n"},  // line breaks are not blanks
      {"value \r\n", " \t\r\n", "value"},
      {"\f1.2.3\v\n", ascii::kWhiteSpace, "1.2.3"},
      {" \t ", ascii::kBlanks, ""},
      {"", ascii::kBlanks, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(ascii::trim(row.text, row.chars), row.trimmed) << row.text;
}

TEST(AsciiTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii::lower("Content-TYPE: Text/HTML; Charset=UTF-8"),
            "content-type: text/html; charset=utf-8");
  EXPECT_EQ(ascii::lower("\xC3\x84\xC0Z"), "\xC3\x84\xC0z");  // bytes above 127 stay

  EXPECT_TRUE(ascii::iequals("Authorization", "aUTHORIZATION"));
  EXPECT_TRUE(ascii::iequals("", ""));
  EXPECT_FALSE(ascii::iequals("Authorization", "Authorisation"));
  EXPECT_FALSE(ascii::iequals("Content-Type", "Content-Type2"));
  EXPECT_FALSE(ascii::iequals("\xC4", "\xE4"));  // Latin-1 Ä and ä are no ASCII pair
}

TEST(TextPositionTest, CountsLinesAndCharacters) {
  struct Row {
    std::string_view text;
    std::size_t offset;
    std::string_view suffix;
  };
  const Row rows[] = {
      {"", 0, " at line 1 column 1"},
      {"{\"a\":1}", 5, " at line 1 column 6"},
      {"[1,\n2,\n3x]", 8, " at line 3 column 2"},
      {"\n", 1, " at line 2 column 1"},
      {"[\"\xC3\xA9t\xC3\xA9\",x]", 9, " at line 1 column 8"},  // "été" is three characters
      {"[1,2", 99, " at line 1 column 5"},                      // past the end: the end
  };
  for (const auto& row : rows) {
    EXPECT_EQ(position_suffix(row.text, row.offset), row.suffix) << row.text;
  }
}

}  // namespace
}  // namespace tolvena
