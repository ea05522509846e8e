// Syntax errors and the transcoding response: every bad body ends in a text
// that says what went wrong and where.
#include "trackwire/models/json.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/transcoding.hpp"

namespace trackwire {
namespace {

using testing::at_column_of;

// parse_json and parse_document must produce the same text for each bad body. Lines begin after CR
// LF, and columns are 1-based. An incomplete body is reported one past its last character: the
// 20-character body cut after "2" fails at column 21. "[1, 2] trailing" fails at column 8, its
// first letter after the array.
TEST(ParseJsonTest, SyntaxErrorsSayWhereTheTextWentWrong) {
  struct Row {
    std::string body;
    std::string error;
  };
  // The run of 100000 opening brackets fails at column 65, the 65th bracket.
  const Row rows[] = {
      {"", "incomplete JSON at line 1 column 1"},
      {"  \r\n ", "incomplete JSON at line 2 column 2"},
      {"<!DOCTYPE html>\n<html><body>Service Unavailable</body></html>",
       "syntax error at line 1 column 1"},
      {"{\"collection\": [1, 2", "incomplete JSON at line 1 column 21"},
      {"{\"a\": 1,}", "syntax error at line 1 column 9"},
      {"[1, 2] trailing", "extra data at line 1 column 8"},
      {"{\"a\": \"caf\xC3\", \"b\": 1}", "syntax error at line 1 column 11"},  // broken UTF-8
      // Columns count characters, not bytes: "é" and the emoji are one each.
      {"{\"a\": \"\xC3\xA9\xF0\x9F\x98\x80\", x}", "syntax error at line 1 column 13"},
      {"{\n  \"a\": \"\xC3\xA9\",\n  \"b\": tru\n}", "syntax error at line 3 column 8"},
      {std::string(100'000, '['), "too deep at line 1 column 65"},
  };
  for (const auto& row : rows) {
    auto parsed = parse_json(row.body);
    ASSERT_FALSE(parsed.has_value()) << row.body.substr(0, 40);
    EXPECT_EQ(parsed.error().what(), row.error) << row.body.substr(0, 40);
    auto document = parse_document(row.body);
    ASSERT_FALSE(document.has_value()) << row.body.substr(0, 40);
    EXPECT_EQ(document.error().what(), row.error) << row.body.substr(0, 40);
  }
}

TEST(ParseJsonTest, ParsedValuesOutliveTheBody) {
  // The body is a temporary string destroyed once the call returns, so reading the value
  // afterwards shows the result owns its data and does not point into the text.
  const auto body = [] {
    return std::string(R"({"collection": [{"kind": "like"}], "next_href": null})");
  };
  auto parsed = parse_json(body());
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->at("collection").at(0).at("kind").as_string(), "like");

  // A document keeps its memory when moved around.
  std::vector<JsonDocument> documents;
  // Growing the vector can reallocate it and move earlier documents again, and all three must
  // still read afterwards.
  for (int i = 0; i < 3; ++i) {
    auto document = parse_document(body());
    ASSERT_TRUE(document.has_value());
    documents.push_back(std::move(*document));
  }
  for (const auto& document : documents)
    EXPECT_EQ(document->at("collection").at(0).at("kind").as_string(), "like");
}

TEST(ParseJsonTest, ParsesOneBodyAfterAnother) {
  // The parser is reused between bodies; a failure must not leak into the next parse.
  EXPECT_FALSE(parse_json("{\"a\": [1, 2").has_value());
  auto ok = parse_json("[true]");
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->at(0).as_bool());
}

TEST(TranscodingResponseTest, ReturnsTheUrlOrSaysWhatIsWrong) {
  const std::string signed_url =
      "https://cf-hls-media.sndcdn.com/playlist/abc.128.mp3/"
      "playlist.m3u8?Policy=eyJ9&Signature=x~y";
  struct Row {
    std::string body;
    std::string url;    // when it reads
    std::string error;  // otherwise
  };
  const Row rows[] = {
      {R"({"url": ")" + signed_url + R"("})", signed_url, ""},
      {R"({"licenseAuthToken": null, "url": "u"})", "u", ""},
      {R"({"other": {"url": "x"}, "url": "y"})", "y", ""},  // only the top level counts
      {"{}", "", "missing field `url` at line 1 column 2"},
      {R"({"uri": "x"})", "", "missing field `url` at line 1 column 12"},
      {R"({"url":"a","url":"b"})", "", "duplicate field `url` at line 1 column 16"},
      {R"({"url":"a","u\u0072l":"b"})", "", "duplicate field `url` at line 1 column 21"},
      {R"({"url": 5})", "", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"url": null})", "", "invalid type: null, expected a string at line 1 column 12"},
      {R"(["url"])", "", "invalid type: an array, expected an object at line 1 column 7"},
      {"<html>Forbidden</html>", "", "syntax error at line 1 column 1"},
      {"", "", "incomplete JSON at line 1 column 1"},
      {R"({"url": "https://cf-hls)", "", "incomplete JSON at line 1 column 24"},
  };
  for (const auto& row : rows) {
    auto url = parse_transcoding_response(row.body);
    if (row.error.empty()) {
      ASSERT_TRUE(url.has_value()) << row.body << ": " << url.error().what();
      EXPECT_EQ(*url, row.url);
    } else {
      ASSERT_FALSE(url.has_value()) << row.body;
      EXPECT_EQ(url.error().what(), row.error) << row.body;
    }
  }
}

// Syntax errors come back with the parse kind and a path naming the value being read when the text
// broke. That is user.username for the body cut inside that string, media.transcodings[1].url for
// the bare x, and the root `.` when the break falls before any value or between members.
TEST(ConvertResultTest, SyntaxErrorsNameTheValueBeingRead) {
  struct Row {
    std::string body;
    std::string error;
  };
  const std::string cut = R"({"id": 5, "user": {"username": "Mira)";
  const Row rows[] = {
      {"", "json parse error at `.`: incomplete JSON at line 1 column 1"},
      {"<html><body>502 Bad Gateway</body></html>",
       "json parse error at `.`: syntax error at line 1 column 1"},
      {cut, "json parse error at `user.username`: incomplete JSON" + at_column_of(cut, cut.size())},
      {R"({"id": 5, "media": {"transcodings": [{}, {"url": x}]}})",
       "json parse error at `media.transcodings[1].url`: syntax error at line 1 column 50"},
      {R"({"id": 5, "title": "a" "b"})",
       "json parse error at `.`: syntax error at line 1 column 24"},
  };
  for (const auto& row : rows) {
    auto track = convert_result<RawTrack>(row.body);
    ASSERT_FALSE(track.has_value()) << row.body;
    EXPECT_EQ(track.error().kind(), tolvena::ErrorKind::parse);
    EXPECT_EQ(track.error().chain(), row.error) << row.body;
  }
}

}  // namespace
}  // namespace trackwire
