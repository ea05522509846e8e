#include "trackwire/http/charset.hpp"

#include <gtest/gtest.h>

namespace trackwire::http {
namespace {

TEST(CharsetTest, DecodesToUtf8WithReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Row {
    std::string bytes;
    std::string content_type;
    std::string text;
  };
  const Row rows[] = {
      {"plain", "", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", "application/json",
       "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},  // BMP and beyond
      {"a\xFF"
       "b",
       "text/plain", "a" + fffd + "b"},
      {"a\xC3", "text/plain; charset=utf-8", "a" + fffd},  // truncated at the end
      {"\xED\xA0\x80", "text/plain", fffd + fffd + fffd},  // a surrogate, byte by byte
      {"\xC0\xAF", "text/plain", fffd + fffd},             // overlong
      {"\xE2\x82", "text/plain", fffd},                    // one maximal subpart
      {"caf\xE9", "text/html; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"caf\xE9", "text/html; charset=\"latin1\"", "caf\xC3\xA9"},
      {"\x80", "text/plain; charset=windows-1252", "\xE2\x82\xAC"},
      {"a\xFF"
       "b",
       "text/plain; charset=no-such-charset", "a" + fffd + "b"},  // unknown: UTF-8
      {"", "application/json", ""},
      // A spelling iconv reads as UTF-8, and a code point above U+10FFFF it lets through.
      {"\xF4\xBB\xBB\xBB|", "text/plain; charset=u\xF6tf-8", fffd + fffd + fffd + fffd + "|"},
      {"\xF4\xBB\xBB\xBB|", "text/plain; charset=utf-8//", fffd + fffd + fffd + fffd + "|"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(decode_body(row.bytes, row.content_type), row.text) << row.content_type;
}

TEST(CharsetTest, FindsTheCharsetParameter) {
  EXPECT_EQ(charset_of("application/json; charset=UTF-8"), "utf-8");
  EXPECT_EQ(charset_of("text/html;charset=\"ISO-8859-1\"; q=1"), "iso-8859-1");
  EXPECT_EQ(charset_of("text/html"), "");
}

}  // namespace
}  // namespace trackwire::http
