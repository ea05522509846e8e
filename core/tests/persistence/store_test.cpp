// state.json and settings.json on disk: where they live, what a save leaves
// behind, and how every unreadable or unwritable case ends in "nothing saved",
// defaults or a skipped save, logged, with the previous file intact.
#include "tolvena/core/persistence/store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "config_home.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::persistence {
namespace {

namespace fs = std::filesystem;
using testing::ConfigHome;
using testing::LogCapture;

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

std::vector<std::string> persistence_lines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const auto& r : log.records()) {
    if (r.target == "tolvena_core::persistence") {
      EXPECT_EQ(r.level, log::Level::debug) << r.message;
      lines.push_back(r.message);
    }
  }
  return lines;
}

TEST(StoreTest, SaveCreatesTheDirectoryAndReplacesTheFileWithNothingLeftOver) {
  ConfigHome home;
  // Missing ancestors are created too.
  const auto dir = home.root() / "a" / "b" / "tolvena";
  const Store store(dir);
  LogCapture log;

  store.save(State{{101, 202, 303}, 1, 202, 45000});
  store.save(State{{7}, std::nullopt, 7, 1500});
  store.save_settings(Settings{0.5, 300, false, "0.2.0"});

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "state.json"}));
  EXPECT_EQ(store.load(), (State{{7}, std::nullopt, 7, 1500}));
  EXPECT_EQ(store.load_settings(), (Settings{0.5, 300, false, "0.2.0"}));
  EXPECT_TRUE(persistence_lines(log).empty());
}

TEST(StoreTest, NothingSavedIsNotAnErrorAndNotLogged) {
  ConfigHome home;
  LogCapture log;
  EXPECT_EQ(home.store().load(), std::nullopt);
  EXPECT_EQ(home.store().load_settings(), Settings{});
  EXPECT_TRUE(persistence_lines(log).empty());
}

TEST(StoreTest, UnreadableFilesGiveNothingOrDefaultsAndStayUntouched) {
  struct Row {
    const char* name;
    std::string text;
    const char* error;
  };
  const std::string good_state =
      R"({"queue_ids":[101,202,303],"current_index":1,"current_track_id":202,"pos_ms":45000})";
  const Row rows[] = {
      {"state.json", "", "incomplete JSON at line 1 column 1"},
      {"state.json", good_state.substr(0, 40), "incomplete JSON at line 1 column 41"},
      {"state.json", R"({"queue_ids":[1],"pos_ms":"45000"})",
       R"(pos_ms: invalid type: string "45000", expected u64 at line 1 column 33)"},
      {"state.json", std::string("\xff\xfe{\0}", 5), "syntax error at line 1 column 1"},
      {"settings.json", "", "incomplete JSON at line 1 column 1"},
      {"settings.json", R"({"volume":0.5,"sidebar_width":-1,"dismissed_update_version":"0.2.0"})",
       "sidebar_width: invalid value: integer `-1`, expected u32 at line 1 column 32"},
      {"settings.json", R"({"volume":"NaN"})",
       R"(volume: invalid type: string "NaN", expected f64 at line 1 column 15)"},
  };
  for (const auto& row : rows) {
    ConfigHome home;
    home.write(row.name, row.text);
    LogCapture log;
    if (std::string(row.name) == "state.json") {
      EXPECT_EQ(home.store().load(), std::nullopt);
    } else {
      EXPECT_EQ(home.store().load_settings(), Settings{});
    }
    EXPECT_EQ(persistence_lines(log),
              std::vector<std::string>{"persistence: parse " + quoted(home.file(row.name)) +
                                       " failed: " + row.error});
    EXPECT_EQ(home.read(row.name), row.text);
  }
}

// The volume, the autoplay switch and a dismissed update are written from
// different threads: the last change of each must survive the others.
TEST(StoreTest, SettingsChangedFromTwoThreadsKeepEveryLastChange) {
  ConfigHome home;
  constexpr int kRounds = 40;
  std::thread volume([&] {
    for (int i = 1; i <= kRounds; ++i)
      home.store().update_settings([&](Settings& s) { s.volume = i / 100.0; });
  });
  std::thread width([&] {
    for (int i = 1; i <= kRounds; ++i) {
      home.store().update_settings(
          [&](Settings& s) { s.sidebar_width = 100 + static_cast<std::uint32_t>(i); });
    }
  });
  volume.join();
  width.join();
  const auto settings = home.store().load_settings();
  EXPECT_EQ(settings.volume, kRounds / 100.0);
  EXPECT_EQ(settings.sidebar_width, 100u + kRounds);
}

TEST(StoreTest, ABrokenDirectoryIsLoggedAndLosesNothing) {
  // Works as root too: the failures come from the shape of the tree, not
  // from permissions.
  {
    // The config directory is a regular file.
    ConfigHome home;
    std::ofstream(home.dir()) << "not a directory";
    LogCapture log;
    EXPECT_EQ(home.store().load(), std::nullopt);
    EXPECT_EQ(home.store().load_settings(), Settings{});
    home.store().save(State{{1}, 0, 1, 0});
    const auto file = quoted(home.file("state.json"));
    const auto lines = persistence_lines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "persistence: read " + file + " failed: Not a directory");
    EXPECT_EQ(lines[1], "persistence: read " + quoted(home.file("settings.json")) +
                            " failed: Not a directory");
    EXPECT_TRUE(lines[2].starts_with("persistence: mkdir " + quoted(home.dir()) + " failed: "))
        << lines[2];
    std::ifstream kept(home.dir());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a directory");
  }
  {
    // state.json is a directory: it can be neither read nor replaced.
    ConfigHome home;
    fs::create_directories(home.file("state.json") / "keep");
    LogCapture log;
    EXPECT_EQ(home.store().load(), std::nullopt);
    home.store().save(State{{1}, 0, 1, 0});
    const auto lines = persistence_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "persistence: read " + quoted(home.file("state.json")) + " failed: Is a directory");
    EXPECT_TRUE(lines[1].starts_with("persistence: rename " + quoted(home.file("state.json.tmp")) +
                                     " -> " + quoted(home.file("state.json")) + " failed: "))
        << lines[1];
    EXPECT_TRUE(fs::is_directory(home.file("state.json") / "keep"));
    // The written temporary file stays for the next save to overwrite.
    EXPECT_EQ(home.read("state.json.tmp"),
              R"({"queue_ids":[1],"current_index":0,"current_track_id":1,"pos_ms":0,)"
              R"("unshuffled":null,"repeat":"off","autoplay_from":null})");
  }
  {
    // The temporary file cannot be written: the target keeps its text.
    ConfigHome home;
    home.write("settings.json", R"({"volume":0.5})");
    fs::create_directories(home.file("settings.json.tmp"));
    LogCapture log;
    home.store().save_settings(Settings{0.25, 240, true, std::nullopt});
    EXPECT_EQ(
        persistence_lines(log),
        std::vector<std::string>{"persistence: write " + quoted(home.file("settings.json.tmp")) +
                                 " failed: Is a directory"});
    EXPECT_EQ(home.read("settings.json"), R"({"volume":0.5})");
  }
}

TEST(StoreTest, AnUnreadableDirectoryGivesDefaultsAndASkippedSave) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  ConfigHome home;
  home.write("settings.json", R"({"volume":0.5})");
  fs::permissions(home.dir(), fs::perms::none);
  LogCapture log;
  EXPECT_EQ(home.store().load_settings(), Settings{});
  home.store().save_settings(Settings{0.25, 240, true, std::nullopt});
  fs::permissions(home.dir(), fs::perms::owner_all);
  const auto lines = persistence_lines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "persistence: read " + quoted(home.file("settings.json")) +
                          " failed: Permission denied");
  EXPECT_EQ(lines[1], "persistence: write " + quoted(home.file("settings.json.tmp")) +
                          " failed: Permission denied");
  EXPECT_EQ(home.read("settings.json"), R"({"volume":0.5})");
}

TEST(StoreTest, AHugeFileIsNotReadWhole) {
  ConfigHome home;
  home.write("state.json", std::string(17 * 1024 * 1024, ' ') + "{}");
  LogCapture log;
  EXPECT_EQ(home.store().load(), std::nullopt);
  EXPECT_EQ(persistence_lines(log),
            std::vector<std::string>{"persistence: read " + quoted(home.file("state.json")) +
                                     " failed: File too large"});
}

// A volume change and an update dismissal may save at the same moment from
// different threads; each save must still replace the file whole.
TEST(StoreTest, ConcurrentSettingsSavesNeverExposeAPartialFile) {
  ConfigHome home;
  home.store().save_settings(Settings{0.5, 300, true, std::nullopt});
  LogCapture log;
  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    while (!done) {
      if (home.store().load_settings().sidebar_width != 300) ++bad_reads;
    }
  });
  auto writer = [&](std::string version) {
    for (int i = 0; i < 25; ++i) home.store().save_settings(Settings{0.5, 300, true, version});
  };
  std::thread a(writer, "1.0.0");
  std::thread b(writer, "2.0.0");
  a.join();
  b.join();
  done = true;
  reader.join();
  EXPECT_EQ(bad_reads, 0);
  EXPECT_TRUE(persistence_lines(log).empty());
  EXPECT_FALSE(fs::exists(home.file("settings.json.tmp")));
}

}  // namespace
}  // namespace tolvena::persistence
