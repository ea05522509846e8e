// Reading the process environment: where the folders resolve for each mix of
// XDG variables and $HOME (the rules each folder kept so stored files are still
// found), and how each setting's variable is read.
#include "tolvena/environment.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tolvena {
namespace {

namespace fs = std::filesystem;

// Every variable Environment::read looks at.
constexpr const char* kVariables[] = {
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "HOME",
    "TOLVENA_API_BASE",
    "TOLVENA_WEB_ORIGIN",
    "TOLVENA_ASSET_ORIGIN",
    "TOLVENA_WAVE_ORIGIN",
    "TOLVENA_CA_BUNDLE",
    "TOLVENA_UPDATE_URL",
    "TOLVENA_LOG",
    "TOLVENA_AUDIO_SINK",
    "TOLVENA_SECRET_STORE",
    "TOLVENA_COLOR_SCHEME",
    "TOLVENA_NOTIFY",
    "TOLVENA_IDLE_INHIBIT",
    "TOLVENA_FRAME_TIMES",
    "TRACKWIRE_REQUEST_DELAY_MS",
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "QT_QPA_PLATFORM",
    "QTWEBENGINE_CHROMIUM_FLAGS",
    "GST_DEBUG",
};

// Unsets every variable read, sets the given ones, and puts the process's own
// values back when it goes.
class ScopedEnvironment {
 public:
  using Values = std::map<std::string, std::string>;
  explicit ScopedEnvironment(const Values& values) {
    for (const char* name : kVariables) {
      if (const char* old = std::getenv(name)) saved_[name] = old;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    for (const char* name : kVariables) {
      if (auto it = saved_.find(name); it != saved_.end()) {
        ::setenv(name, it->second.c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::map<std::string, std::string> saved_;
};

std::string account_home() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::optional<fs::path> path_or_none(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return fs::path(text);
}

TEST(EnvironmentTest, FoldersFollowTheXdgRulesAndTheHomeFallbacks) {
  const std::string passwd = account_home();
  ASSERT_FALSE(passwd.empty());
  ASSERT_EQ(passwd.front(), '/');
  struct Row {
    const char* what;
    std::map<std::string, std::string> vars;
    std::string config, data, cache;  // empty: none
  };
  const Row rows[] = {
      {"XDG set, absolute",
       {{"XDG_CONFIG_HOME", "/x/cfg"},
        {"XDG_DATA_HOME", "/x/data"},
        {"XDG_CACHE_HOME", "/x/cache"},
        {"HOME", "/home/ann"}},
       "/x/cfg/tolvena",
       "/x/data/tolvena",
       "/x/cache/tolvena"},
      {"XDG unset",
       {{"HOME", "/home/ann"}},
       "/home/ann/.config/tolvena",
       "/home/ann/.local/share/tolvena",
       "/home/ann/.cache/tolvena"},
      {"XDG empty",
       {{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}, {"HOME", "/h"}},
       "/h/.config/tolvena",
       "/h/.local/share/tolvena",
       "/h/.cache/tolvena"},
      {"XDG relative: ignored",
       {{"XDG_CONFIG_HOME", "rel/cfg"},
        {"XDG_DATA_HOME", "rel/data"},
        {"XDG_CACHE_HOME", "rel/cache"},
        {"HOME", "/home/ann"}},
       "/home/ann/.config/tolvena",
       "/home/ann/.local/share/tolvena",
       "/home/ann/.cache/tolvena"},
      {"HOME missing: the account's home for config and data, no cache",
       {},
       passwd + "/.config/tolvena",
       passwd + "/.local/share/tolvena",
       ""},
      {"HOME empty: as missing",
       {{"HOME", ""}},
       passwd + "/.config/tolvena",
       passwd + "/.local/share/tolvena",
       ""},
      {"HOME relative: config takes it as it is, data the account's home, no cache",
       {{"HOME", "rel/home"}},
       "rel/home/.config/tolvena",
       passwd + "/.local/share/tolvena",
       ""},
      {"HOME missing, XDG set: XDG wins",
       {{"XDG_CONFIG_HOME", "/x/cfg"}, {"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/c"}},
       "/x/cfg/tolvena",
       "/x/data/tolvena",
       "/x/c/tolvena"},
  };
  for (const auto& row : rows) {
    ScopedEnvironment scope(row.vars);
    const auto env = Environment::read();
    EXPECT_EQ(env.config_dir, path_or_none(row.config)) << row.what;
    EXPECT_EQ(env.data_dir, path_or_none(row.data)) << row.what;
    EXPECT_EQ(env.cache_dir, path_or_none(row.cache)) << row.what;
  }
}

TEST(EnvironmentTest, HomeIsKeptOnlyWhenSet) {
  {
    ScopedEnvironment scope(ScopedEnvironment::Values{{"HOME", "/home/ann"}});
    EXPECT_EQ(Environment::read().home, fs::path("/home/ann"));
  }
  {
    ScopedEnvironment scope(ScopedEnvironment::Values{{"HOME", ""}});
    EXPECT_EQ(Environment::read().home, std::nullopt);
  }
}

TEST(EnvironmentTest, NothingSetGivesTheDefaults) {
  ScopedEnvironment scope(ScopedEnvironment::Values{{"HOME", "/h"}});
  const auto env = Environment::read();
  EXPECT_EQ(env.api_base, std::nullopt);
  EXPECT_EQ(env.web_origin, std::nullopt);
  EXPECT_EQ(env.asset_origin, std::nullopt);
  EXPECT_EQ(env.ca_bundle, std::nullopt);
  EXPECT_EQ(env.update_url, std::nullopt);
  EXPECT_EQ(env.log_filter, std::nullopt);
  EXPECT_EQ(env.audio_sink, std::nullopt);
  EXPECT_EQ(env.color_scheme, std::nullopt);
  EXPECT_EQ(env.request_delay_ms, std::nullopt);
  EXPECT_EQ(env.chromium_flags, std::nullopt);
  EXPECT_FALSE(env.secrets_in_files_only);
  EXPECT_TRUE(env.notify);
  EXPECT_TRUE(env.idle_inhibit);
  EXPECT_FALSE(env.frame_times);
  EXPECT_FALSE(env.display_named);
  EXPECT_FALSE(env.gst_debug_set);
}

TEST(EnvironmentTest, EachSettingReadsItsVariable) {
  ScopedEnvironment scope(ScopedEnvironment::Values{
      {"TOLVENA_API_BASE", "https://127.0.0.1:1"},
      {"TOLVENA_WEB_ORIGIN", "https://127.0.0.1:2"},
      {"TOLVENA_ASSET_ORIGIN", "https://127.0.0.1:3"},
      {"TOLVENA_WAVE_ORIGIN", "https://127.0.0.1:5"},
      {"TOLVENA_CA_BUNDLE", "/tmp/ca.pem"},
      {"TOLVENA_UPDATE_URL", "https://127.0.0.1:4/latest.json"},
      {"TOLVENA_LOG", "debug"},
      {"TOLVENA_AUDIO_SINK", "fakesink sync=true"},
      {"TOLVENA_SECRET_STORE", "file"},
      {"TOLVENA_COLOR_SCHEME", "dark"},
      {"TOLVENA_NOTIFY", "0"},
      {"TOLVENA_IDLE_INHIBIT", "0"},
      {"TOLVENA_FRAME_TIMES", "1"},
      {"TRACKWIRE_REQUEST_DELAY_MS", "250"},
      {"QTWEBENGINE_CHROMIUM_FLAGS", "--foo"},
      {"GST_DEBUG", "3"},
  });
  const auto env = Environment::read();
  EXPECT_EQ(env.api_base, "https://127.0.0.1:1");
  EXPECT_EQ(env.web_origin, "https://127.0.0.1:2");
  EXPECT_EQ(env.asset_origin, "https://127.0.0.1:3");
  EXPECT_EQ(env.wave_origin, "https://127.0.0.1:5");
  EXPECT_EQ(env.ca_bundle, "/tmp/ca.pem");
  EXPECT_EQ(env.update_url, "https://127.0.0.1:4/latest.json");
  EXPECT_EQ(env.log_filter, "debug");
  EXPECT_EQ(env.audio_sink, "fakesink sync=true");
  EXPECT_EQ(env.color_scheme, "dark");
  EXPECT_EQ(env.request_delay_ms, "250");
  EXPECT_EQ(env.chromium_flags, "--foo");
  EXPECT_TRUE(env.secrets_in_files_only);
  EXPECT_FALSE(env.notify);
  EXPECT_FALSE(env.idle_inhibit);
  EXPECT_TRUE(env.frame_times);
  EXPECT_TRUE(env.gst_debug_set);
}

TEST(EnvironmentTest, EmptyAndOtherValuesKeepTheirOldMeaning) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> vars;
    bool (*check)(const Environment&);
  };
  const Row rows[] = {
      // An empty origin or bundle counts as unset everywhere it is used.
      {"empty origins and bundle",
       {{"TOLVENA_API_BASE", ""}, {"TOLVENA_WEB_ORIGIN", ""}, {"TOLVENA_CA_BUNDLE", ""}},
       [](const Environment& e) {
         return !e.api_base && !e.web_origin && !e.ca_bundle;
       }},
      // Set means set: an empty manifest address is kept (and fails the check).
      {"empty update URL kept",
       {{"TOLVENA_UPDATE_URL", ""}},
       [](const Environment& e) {
         return e.update_url == "";
       }},
      {"empty log filter kept",
       {{"TOLVENA_LOG", ""}},
       [](const Environment& e) {
         return e.log_filter == "";
       }},
      {"empty GST_DEBUG still set",
       {{"GST_DEBUG", ""}},
       [](const Environment& e) {
         return e.gst_debug_set;
       }},
      {"switches want exact values",
       {{"TOLVENA_SECRET_STORE", "FILE"},
        {"TOLVENA_NOTIFY", "no"},
        {"TOLVENA_IDLE_INHIBIT", ""},
        {"TOLVENA_FRAME_TIMES", "yes"}},
       [](const Environment& e) {
         return !e.secrets_in_files_only && e.notify && e.idle_inhibit && !e.frame_times;
       }},
      {"an empty DISPLAY names none",
       {{"DISPLAY", ""}},
       [](const Environment& e) {
         return !e.display_named;
       }},
      {"DISPLAY",
       {{"DISPLAY", ":0"}},
       [](const Environment& e) {
         return e.display_named;
       }},
      {"WAYLAND_DISPLAY",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       [](const Environment& e) {
         return e.display_named;
       }},
      {"a platform chosen by hand",
       {{"QT_QPA_PLATFORM", "offscreen"}},
       [](const Environment& e) {
         return e.display_named;
       }},
  };
  for (const auto& row : rows) {
    ScopedEnvironment scope(row.vars);
    EXPECT_TRUE(row.check(Environment::read())) << row.what;
  }
}

}  // namespace
}  // namespace tolvena
