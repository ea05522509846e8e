#include "tolvena/core/core.hpp"

#include <gtest/gtest.h>

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdio>
#include <future>
#include <regex>

#include "tolvena/pal/testing/test_platform.hpp"

namespace tolvena {
namespace {

TEST(CoreTest, ConstructionReadsNoCredentialAndApiHasNoClientWithoutToken) {
  testing::InMemoryKeychain::reset();
  auto core = Core::create({});
  EXPECT_EQ(testing::InMemoryKeychain::access_count(), 0u);

  auto r = asio::co_spawn(core->runtime().executor(), core->api(), asio::use_future).get();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ErrorKind::signed_out);
}

// Runs the log probe with the given filter (nullptr: unset) and returns its standard error.
std::string run_probe(const char* filter) {
  std::string cmd =
      filter == nullptr ? "env -u TOLVENA_LOG " : "env TOLVENA_LOG='" + std::string(filter) + "' ";
  cmd += std::string(LOG_PROBE_PATH) + " 2>&1 >/dev/null";
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf{};
  while (auto n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

TEST(CoreLoggingTest, DefaultShowsCoreDebugButNotHttpDebug) {
  const auto err = run_probe(nullptr);
  EXPECT_NE(err.find("core debug line"), std::string::npos) << err;
  EXPECT_EQ(err.find("http debug line"), std::string::npos) << err;
  EXPECT_EQ(err.find("adapter debug line"), std::string::npos) << err;
  EXPECT_NE(err.find("http warn line"), std::string::npos) << err;
  // A second installation changes nothing: "off" given later has no effect.
  EXPECT_NE(err.find("after second core"), std::string::npos) << err;
  // Each line: UTC time stamp, level, target, message.
  EXPECT_TRUE(std::regex_search(
      err,
      std::regex(
          R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z +debug tolvena_core::probe: core debug line)")))
      << err;
}

TEST(CoreLoggingTest, FilterVariableOverridesDefault) {
  const auto warn_only = run_probe("warn");
  EXPECT_EQ(warn_only.find("core debug line"), std::string::npos) << warn_only;
  EXPECT_EQ(warn_only.find("http debug line"), std::string::npos) << warn_only;
  EXPECT_NE(warn_only.find("core warn line"), std::string::npos) << warn_only;

  // The HTTP cap holds even when the user asks for more.
  const auto loud = run_probe("debug,trackwire::http=trace");
  EXPECT_NE(loud.find("core debug line"), std::string::npos) << loud;
  EXPECT_EQ(loud.find("http debug line"), std::string::npos) << loud;

  // An unparseable filter falls back to the default.
  const auto bad = run_probe("tolvena_core=shouty");
  EXPECT_NE(bad.find("core debug line"), std::string::npos) << bad;
}

}  // namespace
}  // namespace tolvena
