#include <gtest/gtest.h>

#include "tolvena/log.hpp"

namespace tolvena::log {
namespace {

struct Row {
  const char* filter;  // nullptr: variable unset
  const char* target;
  Level expected;
};

class EffectiveDirectivesTest : public ::testing::TestWithParam<Row> {};

TEST_P(EffectiveDirectivesTest, LevelForTarget) {
  const auto& row = GetParam();
  EXPECT_EQ(effective_directives(row.filter).level_for(row.target), row.expected)
      << "filter=" << (row.filter ? row.filter : "(unset)") << " target=" << row.target;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EffectiveDirectivesTest,
    ::testing::Values(
        // Defaults: debug for the core, info for the rest, HTTP capped at warn.
        Row{nullptr, "tolvena_core", Level::debug},
        Row{nullptr, "tolvena_core::viewmodel::queue", Level::debug},
        Row{nullptr, "tolvena_platform_linux::player", Level::info},
        Row{nullptr, "trackwire::http", Level::warn},
        Row{nullptr, "trackwire::http::curl_adapter", Level::warn},
        Row{nullptr, "trackwire::discovery", Level::info},
        // Prefixes match only at `::` boundaries.
        Row{nullptr, "tolvena_core_extra", Level::info},
        Row{nullptr, "trackwire::httpx", Level::info},
        // A valid override replaces the default; the longest prefix wins.
        Row{"warn", "tolvena_core::viewmodel::queue", Level::warn},
        Row{"warn", "trackwire::http", Level::warn},
        Row{"info,tolvena_core=trace,tolvena_core::persistence=error", "tolvena_core::persistence",
            Level::err},
        Row{"info,tolvena_core=trace,tolvena_core::persistence=error", "tolvena_core::api",
            Level::trace},
        Row{"error,trackwire=debug", "trackwire::discovery", Level::debug},
        // The HTTP caps are added after the user's directives and win.
        Row{"trackwire::http=debug", "trackwire::http", Level::warn},
        Row{"trackwire::http::curl_adapter=trace", "trackwire::http::curl_adapter", Level::warn},
        // Without a bare level only the named targets log, and only errors elsewhere.
        Row{"tolvena_core=info", "tolvena_platform_linux::player", Level::err},
        // Level names are case-insensitive; a bare target enables everything for it.
        Row{"WARN,tolvena_core=Debug", "tolvena_core::x", Level::debug},
        Row{"warn,tolvena_core", "tolvena_core::x", Level::trace},
        // Invalid filters fall back to the default.
        Row{"loud", "tolvena_core", Level::err},  // a bare word is a target
        Row{"loud", "loud::x", Level::trace},
        Row{"tolvena_core=loud", "tolvena_core", Level::debug},
        Row{"=debug", "tolvena_core::x", Level::debug}, Row{"", "tolvena_core::x", Level::debug},
        Row{" , ", "anything", Level::info}));

TEST(LoggerTest, SameTargetGivesSameLogger) {
  EXPECT_EQ(get("tolvena_core::test"), get("tolvena_core::test"));
  EXPECT_NE(get("tolvena_core::test"), get("tolvena_core::other"));
}

}  // namespace
}  // namespace tolvena::log
