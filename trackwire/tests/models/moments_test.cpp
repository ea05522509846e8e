// Reading waveform documents and comment pages: what the service sends
// reads; malformed documents fail with where; odd comments are skipped, not
// the page.
#include "trackwire/models/moments.hpp"

#include <gtest/gtest.h>

namespace trackwire {
namespace {

TEST(WaveformReaderTest, ReadsTheThreeMembersAndRefusesWhatIsNotADocument) {
  // Members other than width, height and samples are ignored, and width need not match the number
  // of samples.
  auto doc = convert_waveform(R"({"width":3,"height":140,"samples":[0,70,-5.5,1e12],"x":1})");
  ASSERT_TRUE(doc) << doc.error().chain();
  EXPECT_EQ(doc->width, 3);
  EXPECT_EQ(doc->height, 140);
  // Judging the values is the caller's: any number reads.
  EXPECT_EQ(doc->samples, (std::vector<double>{0, 70, -5.5, 1e12}));

  struct Row {
    const char* body;
    const char* error;
  };
  // Rows are checked by prefix because some errors carry a location after this text. A null height
  // fails like any wrong type, and a top-level array is refused at the root.
  const Row rows[] = {
      {R"({"width":3,"height":140,"samples":[1,2,)",
       "json parse error at `samples[2]`: incomplete JSON at line 1 column 40"},
      {R"({"width":3,"height":140})", "json parse error at `.`: missing field `samples`"},
      {R"({"width":3,"height":140,"samples":[1,"2"]})",
       "json parse error at `samples[1]`: invalid type: string \"2\", expected f64"},
      {R"({"width":3,"height":null,"samples":[]})",
       "json parse error at `height`: invalid type: null, expected f64"},
      {R"([1,2,3])", "json parse error at `.`: invalid type: an array, expected an object"},
  };
  for (const auto& row : rows) {
    auto bad = convert_waveform(row.body);
    ASSERT_FALSE(bad) << row.body;
    EXPECT_TRUE(bad.error().chain().starts_with(row.error)) << bad.error().chain();
  }
}

// Only two of the five entries read. The entry without user, the one whose id is a string and the
// bare number 7 are each counted in skipped instead of failing the page. HTML and entities in the
// body stay as sent, the JSON surrogate-pair escape becomes four UTF-8 bytes, and a null timestamp
// or avatar_url gives an empty value.
TEST(CommentPageReaderTest, KeepsWhatReadsCountsTheRestAndTakesTheNextPage) {
  const char* body = R"({"collection":[
    {"kind":"comment","id":1,"body":"<b>loud</b> &amp; \ud83d\udd25","timestamp":61500,
     "created_at":"2025-01-01T00:00:00Z","track_id":9,"user_id":4,"self":{"urn":"x"},
     "user":{"id":4,"username":"ann","avatar_url":"https://i1.example/a.jpg","badges":{}}},
    {"id":2,"body":"whole track","timestamp":null,"user":{"id":5,"username":"bo","avatar_url":null}},
    {"id":3,"body":"no user","timestamp":5},
    {"id":"4","body":"id as text","timestamp":5,"user":{"id":6,"username":"cy"}},
    7
  ],"next_href":"https://api.example/tracks/9/comments?offset=10&limit=10","query_urn":null})";
  auto page = convert_comment_page(body);
  ASSERT_TRUE(page) << page.error().chain();
  ASSERT_EQ(page->comments.size(), 2u);
  EXPECT_EQ(page->comments[0], (Comment{1, "<b>loud</b> &amp; \xF0\x9F\x94\xA5", 61500.0,
                                        Commenter{4, "ann", "https://i1.example/a.jpg"}}));
  EXPECT_EQ(page->comments[1], (Comment{2, "whole track", std::nullopt, Commenter{5, "bo", {}}}));
  EXPECT_EQ(page->skipped, 3u);
  EXPECT_EQ(page->next_href, "https://api.example/tracks/9/comments?offset=10&limit=10");

  // A null next_href means there is no next page.
  auto last = convert_comment_page(R"({"collection":[],"next_href":null})");
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->comments.empty());
  EXPECT_EQ(last->next_href, std::nullopt);

  // Structural faults still fail the whole page: collection as an object, no collection, a
  // top-level array, or a cut body.
  for (const char* broken : {R"({"collection":{}})", R"({"next_href":null})", R"([])", "{"}) {
    EXPECT_FALSE(convert_comment_page(broken)) << broken;
  }
}

}  // namespace
}  // namespace trackwire
