// The keychain against GNOME Keyring's Secret Service in the private session,
// checked from outside with secret-tool, and its fallback to private files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bus_support.hpp"
#include "recorders.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/platform/linux_keychain.hpp"
#include "tolvena/platform/secret_service_store.hpp"

namespace tolvena::platform::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "io.vardell.tolvena";
constexpr const char* kAccount = "soundcloud_oauth_token";
constexpr const char* kTarget = "tolvena_platform_linux::keychain";

std::string secret_tool_lookup(const std::string& account) {
  return run_command(std::string("secret-tool lookup service ") + kService + " account " + account)
      .second;
}

void secret_tool_store(const std::string& account, const std::string& value) {
  const auto [status, out] =
      run_command("printf %s '" + value + "' | secret-tool store --label=t service " + kService +
                  " account " + account);
  ASSERT_EQ(status, 0) << out;
}

fs::path data_dir() {
  return fs::path(std::getenv("XDG_DATA_HOME")) / "tolvena";
}

fs::path entry_file(const std::string& account) {
  return data_dir() / (std::string(kService) + "." + account + ".txt");
}

void put_file(const std::string& account, const std::string& value) {
  fs::create_directories(data_dir());
  std::ofstream(entry_file(account)) << value;
}

// The platform's store as the program makes it, its private files in this
// test's data folder.
std::shared_ptr<KeychainBackend> make_keychain(bool files_only = false) {
  Environment env;
  env.data_dir = data_dir();
  env.secrets_in_files_only = files_only;
  return make_keychain_backend(env);
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(SecretServiceKeychainTest, SecretToolFindsWhatWriteStoredAndTheOtherWayRound) {
  make_keychain()->write(kService, kAccount, "tok-123");
  EXPECT_EQ(secret_tool_lookup(kAccount), "tok-123");
  EXPECT_EQ(make_keychain()->read(kService, kAccount), "tok-123");
  EXPECT_FALSE(fs::exists(entry_file(kAccount)));

  secret_tool_store("soundcloud_cookies", "[]x");
  EXPECT_EQ(make_keychain()->read(kService, "soundcloud_cookies"), "[]x");

  make_keychain()->write(kService, kAccount, "tok-456");  // replaces, no second item
  EXPECT_EQ(secret_tool_lookup(kAccount), "tok-456");
}

TEST(SecretServiceKeychainTest, AValueOnlyInAFileMovesIntoTheKeyring) {
  LogCapture logs({kTarget});
  put_file(kAccount, "from-file");
  EXPECT_EQ(make_keychain()->read(kService, kAccount), "from-file");
  EXPECT_EQ(secret_tool_lookup(kAccount), "from-file");
  EXPECT_FALSE(fs::exists(entry_file(kAccount)));
  EXPECT_TRUE(logs.contains(
      log::Level::info,
      "keychain: migrated io.vardell.tolvena/soundcloud_oauth_token out of the file store"));
  EXPECT_EQ(make_keychain()->read(kService, kAccount), "from-file");
}

TEST(SecretServiceKeychainTest, BlankKeyringItemCountsAsNothingSoTheFileAnswers) {
  secret_tool_store(kAccount, "   ");
  EXPECT_EQ(make_keychain()->read(kService, kAccount), std::nullopt);
  put_file(kAccount, "from-file");
  EXPECT_EQ(make_keychain()->read(kService, kAccount), "from-file");
  EXPECT_EQ(secret_tool_lookup(kAccount), "from-file");
}

TEST(SecretServiceKeychainTest, WriteClearsAStaleFileAndRemoveClearsBoth) {
  put_file(kAccount, "stale");
  auto keychain = make_keychain();
  keychain->write(kService, kAccount, "fresh");
  EXPECT_FALSE(fs::exists(entry_file(kAccount)));
  EXPECT_EQ(keychain->read(kService, kAccount), "fresh");

  put_file(kAccount, "stale again");
  keychain->remove(kService, kAccount);
  EXPECT_EQ(secret_tool_lookup(kAccount), "");
  EXPECT_FALSE(fs::exists(entry_file(kAccount)));
  EXPECT_EQ(keychain->read(kService, kAccount), std::nullopt);
  keychain->remove(kService, "never-written");  // quietly nothing
}

TEST(SecretServiceKeychainTest, WithoutASecretServiceTheFileStoreAnswersPrivately) {
  // A service name that nobody provides, in place of the Secret Service.
  ::setenv("SECRET_SERVICE_BUS_NAME", "org.tolvena.test.NoSecretService", 1);
  LogCapture logs({kTarget});
  ::umask(022);  // the usual umask, which alone would leave files readable by all
  auto backend = make_keychain();
  auto& keychain = *backend;
  keychain.write(kService, kAccount, "tok-offline");
  ASSERT_TRUE(fs::exists(entry_file(kAccount)));
  EXPECT_EQ(mode_of(entry_file(kAccount)), 0600u);
  EXPECT_EQ(mode_of(data_dir()), 0700u);
  EXPECT_EQ(keychain.read(kService, kAccount), "tok-offline");
  ::unsetenv("SECRET_SERVICE_BUS_NAME");
  EXPECT_EQ(secret_tool_lookup(kAccount), "") << "nothing reached the real keyring";

  const auto records = logs.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].level, log::Level::warn);
  EXPECT_TRUE(
      records[0].message.starts_with("keychain open(io.vardell.tolvena/soundcloud_oauth_token): "))
      << records[0].message;

  keychain.remove(kService, kAccount);
  EXPECT_FALSE(fs::exists(entry_file(kAccount)));
}

TEST(SecretServiceKeychainTest, FilesOnlyLeavesTheKeyringAlone) {
  // A demo's choice: the keyring is there, and must stay untouched.
  secret_tool_store(kAccount, "users-own-token");
  auto keychain = make_keychain(/*files_only=*/true);
  EXPECT_EQ(keychain->read(kService, kAccount), std::nullopt);
  keychain->write(kService, kAccount, "demo-token");
  EXPECT_EQ(keychain->read(kService, kAccount), "demo-token");
  EXPECT_EQ(mode_of(entry_file(kAccount)), 0600u);
  keychain->remove(kService, kAccount);
  EXPECT_FALSE(fs::exists(entry_file(kAccount)));
  EXPECT_EQ(secret_tool_lookup(kAccount), "users-own-token");
}

// A preferred store whose answers the test sets, for the rules that the real
// keyring cannot be made to show on demand (refused writes, unreadable store).
class ScriptedStore : public SecretStore {
 public:
  SecretRead answer = SecretRead::missing();
  bool accept_writes = false;
  int writes = 0;

  SecretRead read(const std::string&, const std::string&) override { return answer; }
  bool write(const std::string&, const std::string&, const std::string&) override {
    ++writes;
    return accept_writes;
  }
  void remove(const std::string&, const std::string&) override {}
};

TEST(LinuxKeychainRulesTest, RefusedMoveKeepsTheFileAndTriesAgainOnEveryRead) {
  LogCapture logs({kTarget});
  auto store = std::make_unique<ScriptedStore>();
  auto* scripted = store.get();
  LinuxKeychain keychain(std::move(store), FileKeychain(data_dir()));
  put_file(kAccount, "from-file");
  EXPECT_EQ(keychain.read(kService, kAccount), "from-file");
  EXPECT_EQ(keychain.read(kService, kAccount), "from-file");
  EXPECT_EQ(scripted->writes, 2);
  EXPECT_TRUE(fs::exists(entry_file(kAccount)));
  EXPECT_TRUE(logs.records().empty()) << "no migration message";

  keychain.write(kService, kAccount, "refused");  // lands in the file
  EXPECT_EQ(keychain.read(kService, kAccount), "refused");
}

TEST(LinuxKeychainRulesTest, UnreadableStoreLetsTheFileAnswerWithoutMoving) {
  auto store = std::make_unique<ScriptedStore>();
  store->answer = SecretRead::failed();
  store->accept_writes = true;
  auto* scripted = store.get();
  LinuxKeychain keychain(std::move(store), FileKeychain(data_dir()));
  put_file(kAccount, "from-file");
  EXPECT_EQ(keychain.read(kService, kAccount), "from-file");
  EXPECT_EQ(scripted->writes, 0);
  EXPECT_TRUE(fs::exists(entry_file(kAccount)));
}

}  // namespace
}  // namespace tolvena::platform::testing
