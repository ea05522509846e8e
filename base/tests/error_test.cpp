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

TEST(ErrorTest, FailBuildsUnexpectedResult) {
  Result<int> r = fail("get_track: {}", 404);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().chain(), "get_track: 404");
}

}  // namespace
}  // namespace tolvena
