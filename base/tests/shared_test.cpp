#include "tolvena/shared.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvena {
namespace {

TEST(SharedTest, CopiesShareStorageAndCompareByValue) {
  Shared<std::vector<std::string>> a(std::vector<std::string>{"x", "y"});
  auto b = a;
  EXPECT_TRUE(a.same(b));
  EXPECT_EQ(&a[0], &b[0]);  // no element was copied

  Shared<std::vector<std::string>> c(std::vector<std::string>{"x", "y"});
  EXPECT_FALSE(a.same(c));
  EXPECT_EQ(a, c);
  EXPECT_NE(a, (Shared<std::vector<std::string>>(std::vector<std::string>{"x"})));
}

TEST(SharedTest, DefaultValuesAreEmptyAndEqual) {
  Shared<std::vector<int>> a;
  Shared<std::vector<int>> b;
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(a.same(b));
  EXPECT_EQ(a, (Shared<std::vector<int>>(std::vector<int>{})));
}

}  // namespace
}  // namespace tolvena
