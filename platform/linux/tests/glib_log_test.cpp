// GLib's log messages land in the project's logger under their domain.
#include "tolvena/platform/glib_log.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "recorders.hpp"

namespace tolvena::platform::testing {
namespace {

TEST(GlibLogForwardingTest, DomainsBecomeTargetsAtTheMatchingLevel) {
  forward_glib_logs();
  forward_glib_logs();  // a second call changes nothing
  LogCapture logs({"TolvenaTest", "glib"});
  g_log("TolvenaTest", G_LOG_LEVEL_WARNING, "careful: %d", 1);
  g_log("TolvenaTest", G_LOG_LEVEL_MESSAGE, "note");
  g_log("TolvenaTest", G_LOG_LEVEL_INFO, "info");
  g_log("TolvenaTest", G_LOG_LEVEL_DEBUG, "detail");
  g_log("TolvenaTest", G_LOG_LEVEL_CRITICAL, "broken");
  g_log(nullptr, G_LOG_LEVEL_WARNING, "no domain");
  const auto records = logs.records();
  const std::vector<std::tuple<std::string, log::Level, std::string>> expected = {
      {"TolvenaTest", log::Level::warn, "careful: 1"}, {"TolvenaTest", log::Level::info, "note"},
      {"TolvenaTest", log::Level::info, "info"},       {"TolvenaTest", log::Level::debug, "detail"},
      {"TolvenaTest", log::Level::err, "broken"},      {"glib", log::Level::warn, "no domain"},
  };
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::tie(records[i].target, records[i].level, records[i].message), expected[i]);
  }
}

}  // namespace
}  // namespace tolvena::platform::testing
