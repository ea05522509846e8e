// The file store on its own: private modes from the start, safe names, the
// reading rules and each failure's log line.
#include "tolvena/platform/file_keychain.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "recorders.hpp"

namespace tolvena::platform::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "tolvena_platform_linux::keychain";

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FileKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(scratch); }
  void TearDown() override { ::umask(022); }

  const fs::path scratch = fs::path(std::getenv("HOME")) / "scratch";
  const fs::path dir = scratch / "a" / "tolvena";
};

TEST_F(FileKeychainTest, FilesAndDirectoriesArePrivateWhateverTheUmask) {
  for (mode_t umask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    fs::remove_all(scratch / "a");
    ::umask(umask);
    FileKeychain(dir).write("svc", "token", "secret");
    EXPECT_EQ(contents(dir / "svc.token.txt"), "secret");
    EXPECT_EQ(mode_of(dir / "svc.token.txt"), 0600u) << umask;
    EXPECT_EQ(mode_of(dir), 0700u) << umask;
    EXPECT_EQ(mode_of(scratch / "a"), 0700u) << "created ancestors too";
  }
}

TEST_F(FileKeychainTest, LooseFilesFromBeforeAreTightened) {
  ::umask(0);
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms(0755));
  std::ofstream(dir / "svc.token.txt") << "old";
  std::ofstream(dir / "svc.token.txt.tmp") << "stale temporary";
  fs::permissions(dir / "svc.token.txt", fs::perms(0644));
  fs::permissions(dir / "svc.token.txt.tmp", fs::perms(0666));

  FileKeychain(dir).write("svc", "token", "new");
  EXPECT_EQ(contents(dir / "svc.token.txt"), "new");
  EXPECT_EQ(mode_of(dir / "svc.token.txt"), 0600u);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_FALSE(fs::exists(dir / "svc.token.txt.tmp"));
}

TEST_F(FileKeychainTest, NamesCannotReachOutsideTheDirectory) {
  FileKeychain keychain(dir);
  keychain.write("../../evil", "a/b%c", "v");
  EXPECT_FALSE(fs::exists(scratch / "evil..txt"));
  EXPECT_TRUE(fs::exists(dir / "..%2F..%2Fevil.a%2Fb%25c.txt"));
  EXPECT_EQ(keychain.read("../../evil", "a/b%c"), "v");
  EXPECT_EQ(keychain.read("..%2F..%2Fevil", "a/b%c"), std::nullopt) << "encoding is one-to-one";
}

TEST_F(FileKeychainTest, ReadingRules) {
  FileKeychain keychain(dir);
  struct Row {
    const char* stored;
    std::optional<std::string> read;
  };
  const Row rows[] = {
      {"tok", "tok"},       {" tok \n", " tok \n"},  // unchanged, not trimmed
      {"\n", std::nullopt}, {"", std::nullopt},     {" \t ", std::nullopt},
  };
  for (const auto& row : rows) {
    keychain.write("svc", "acct", row.stored);
    EXPECT_EQ(keychain.read("svc", "acct"), row.read) << '"' << row.stored << '"';
  }
  keychain.remove("svc", "acct");
  EXPECT_EQ(keychain.read("svc", "acct"), std::nullopt);
  keychain.remove("svc", "acct");  // missing: quiet
}

TEST_F(FileKeychainTest, FailuresAreLoggedAndKeepTheEarlierEntry) {
  LogCapture logs({kTarget});
  const auto has_warning = [&](const std::string& start) {
    for (const auto& r : logs.records()) {
      if (r.level == log::Level::warn && r.message.starts_with(start)) return true;
    }
    return false;
  };

  // The directory's place is taken by a file.
  std::ofstream(scratch / "blocked") << "x";
  FileKeychain(scratch / "blocked" / "tolvena").write("svc", "acct", "v");
  EXPECT_TRUE(
      has_warning("file keychain mkdir(" + (scratch / "blocked" / "tolvena").string() + "): "));

  // The entry's place is taken by a directory: reading and renaming fail,
  // deleting too, and nothing of it is lost.
  FileKeychain keychain(dir);
  fs::create_directories(dir / "svc.acct.txt" / "inside");
  keychain.write("svc", "acct", "v");
  EXPECT_TRUE(has_warning("file keychain rename(" + (dir / "svc.acct.txt.tmp").string() + " -> " +
                          (dir / "svc.acct.txt").string() + "): "));
  EXPECT_EQ(keychain.read("svc", "acct"), std::nullopt);
  EXPECT_TRUE(has_warning("file keychain read(" + (dir / "svc.acct.txt").string() + "): "));
  keychain.remove("svc", "acct");
  EXPECT_TRUE(has_warning("file keychain delete(" + (dir / "svc.acct.txt").string() + "): "));
  EXPECT_TRUE(fs::exists(dir / "svc.acct.txt" / "inside"));
}

TEST_F(FileKeychainTest, WithoutADirectoryWritesAreDroppedWithAWarning) {
  LogCapture logs({kTarget});
  FileKeychain keychain(std::nullopt);
  keychain.write("svc", "acct", "v");
  EXPECT_TRUE(
      logs.contains(log::Level::warn, "file keychain: ProjectDirs unresolvable, dropping write"));
  EXPECT_EQ(keychain.read("svc", "acct"), std::nullopt);
  keychain.remove("svc", "acct");
}

}  // namespace
}  // namespace tolvena::platform::testing
