#include "tolvena/error.hpp"

#include <gtest/gtest.h>

namespace tolvena {
namespace {

TEST(ErrorTest, ChainJoinsMessagesOutermostFirst) {
  Error root("connection refused");
  Error err = root.wrap("user likes page 2").wrap("fetch_all_likes");
  EXPECT_EQ(err.what(), "fetch_all_likes");
  EXPECT_EQ(err.chain(), "fetch_all_likes: user likes page 2: connection refused");
  ASSERT_NE(err.cause(), nullptr);
  EXPECT_EQ(err.cause()->what(), "user likes page 2");
  EXPECT_EQ(root.chain(), "connection refused");  // wrapping copies, never mutates
}

TEST(ErrorTest, KindAndStatusSurviveEveryWrap) {
  const Error refused = Error::http_status("status code 401 Unauthorized", 401)
                            .wrap("get_track")
                            .wrap("Couldn't load track #404");
  EXPECT_EQ(refused.kind(), ErrorKind::status);
  EXPECT_EQ(refused.status(), 401);
  const Error slow = Error("request: timed out", ErrorKind::timeout).wrap("get_track");
  EXPECT_EQ(slow.kind(), ErrorKind::timeout);
  EXPECT_EQ(slow.status(), 0);
  EXPECT_EQ(Error("plain").kind(), ErrorKind::other);
}

TEST(ErrorTest, FailBuildsUnexpectedResult) {
  Result<int> r = fail("get_track: {}", 404);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().chain(), "get_track: 404");
}

}  // namespace
}  // namespace tolvena
