// The artwork store against an HTTPS server on loopback: one download per
// picture, shared by concurrent asks and found on disk afterwards; failures
// as errors of their kind; the directory kept within its cap.
#include "tolvena/core/artwork/artwork_store.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tolvena/core/core.hpp"
#include "trackwire/testing/https_test_server.hpp"

namespace tolvena::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using trackwire::testing::HttpsTestServer;
using trackwire::testing::RecordedRequest;
using trackwire::testing::ScriptedResponse;

// A PNG signature followed by filler up to `size` bytes.
std::string png(std::size_t size = 64) {
  std::string body = "\x89PNG\r\n\x1A\n";
  body.resize(size, 'x');
  return body;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// The image files in `dir`, leaving out other downloads' temporary files.
std::vector<fs::path> images_in(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().extension() != ".tmp") out.push_back(e.path());
  }
  return out;
}

class ArtworkStoreTest : public ::testing::Test {
 protected:
  // One server for the suite: its authority is the one the engine trusts.
  static void SetUpTestSuite() { server = new HttpsTestServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvena-artwork-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    dir = root / "tolvena" / "artwork";
    server->clear_requests();
    core = Core::create(environment());
  }
  void TearDown() override {
    core.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The cache folder under this test's root; the server's authority trusted
  // or only the system's, as on a person's machine.
  Environment environment(bool trust_server = true) const {
    Environment env;
    env.cache_dir = root / "tolvena";
    if (trust_server) env.ca_bundle = server->ca_file().string();
    return env;
  }

  std::shared_ptr<ArtworkStore> store(std::uintmax_t cap = ArtworkStore::kCapBytes) {
    return ArtworkStore::create(core, cap);
  }
  static std::string url(const std::string& path) { return server->origin() + path; }
  static void serve(const std::string& path, ScriptedResponse response) {
    server->on("GET", path, [response](const RecordedRequest&) { return response; });
  }

  // Asks and waits for the answer, with the name of the thread it came on.
  static std::pair<Result<fs::path>, std::string> ask(ArtworkStore& store, const std::string& url) {
    auto answer = std::make_shared<std::promise<std::pair<Result<fs::path>, std::string>>>();
    auto future = answer->get_future();
    store.fetch(url, [answer](Result<fs::path> file) {
      answer->set_value({std::move(file), thread_name()});
    });
    if (future.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "no answer for " << url;
      return {std::unexpected(Error("no answer")), ""};
    }
    return future.get();
  }
  static Result<fs::path> fetch(ArtworkStore& store, const std::string& url) {
    return ask(store, url).first;
  }
  // Drops a store made on a core of its own once its tasks have let go of
  // it, so that the core ends on this thread and not on one of its own.
  static void release(std::shared_ptr<ArtworkStore>& store) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (store.use_count() > 1 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(store.use_count(), 1) << "a task still holds the store";
    store.reset();
  }

  static inline HttpsTestServer* server = nullptr;
  fs::path root;
  fs::path dir;
  std::shared_ptr<Core> core;
};

TEST_F(ArtworkStoreTest, DownloadsOnceAndFindsTheFileAfterwards) {
  const auto image = png();
  serve("/art/a-t500x500.jpg", ScriptedResponse::text(image, "image/png"));
  auto artwork = store();

  auto [first, thread] = ask(*artwork, url("/art/a-t500x500.jpg"));
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(thread, "tolvena-core");
  EXPECT_EQ(first->parent_path(), dir);
  EXPECT_EQ(first->extension(), ".png");  // the content's format, not the address's
  EXPECT_EQ(read_file(*first), image);
  const auto requests = server->requests("/art/a-t500x500.jpg");
  ASSERT_EQ(requests.size(), 1u);
  // A picture host is not the service: nothing of the person's goes along.
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_FALSE(requests[0].header("Cookie"));

  auto again = fetch(*artwork, url("/art/a-t500x500.jpg"));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  // The next run of the program finds it on disk too.
  auto next_run = fetch(*store(), url("/art/a-t500x500.jpg"));
  ASSERT_TRUE(next_run);
  EXPECT_EQ(*next_run, *first);
  EXPECT_EQ(server->requests("/art/a-t500x500.jpg").size(), 1u);
}

TEST_F(ArtworkStoreTest, ConcurrentAsksShareOneDownload) {
  auto slow = ScriptedResponse::text(png(), "image/png");
  slow.delay = 300ms;
  serve("/art/slow.jpg", slow);
  auto artwork = store();

  std::vector<std::future<Result<fs::path>>> answers;
  for (int i = 0; i < 5; ++i) {
    auto answer = std::make_shared<std::promise<Result<fs::path>>>();
    answers.push_back(answer->get_future());
    artwork->fetch(url("/art/slow.jpg"),
                   [answer](Result<fs::path> file) { answer->set_value(std::move(file)); });
  }
  std::vector<Result<fs::path>> files;
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    files.push_back(answer.get());
  }
  for (const auto& file : files) {
    ASSERT_TRUE(file) << file.error().chain();
    EXPECT_EQ(*file, *files[0]);
  }
  EXPECT_EQ(server->requests("/art/slow.jpg").size(), 1u);
}

TEST_F(ArtworkStoreTest, FailuresAreErrorsOfTheirKindAndAreAskedAgain) {
  serve("/art/missing.jpg", ScriptedResponse::text("gone", "text/plain", 404));
  serve("/art/page.jpg", ScriptedResponse::text("<html>not a picture</html>", "image/jpeg"));
  auto dropped = ScriptedResponse::text(png(4096), "image/png");
  dropped.fault = ScriptedResponse::Fault::drop_mid_body;
  serve("/art/dropped.jpg", dropped);
  // A server whose authority nobody trusts.
  HttpsTestServer untrusted(
      HttpsTestServer::Options{.certificates = trackwire::testing::make_test_certificates()});
  untrusted.on("GET", "/art/a.jpg",
               [](const RecordedRequest&) { return ScriptedResponse::text(png(), "image/png"); });

  struct Case {
    std::string name;
    std::string url;
    ErrorKind kind;
    long status;
    std::string path;  // on our server; empty when no request may reach it
    // Only the system's authorities are trusted, as on a person's machine.
    bool system_trust = false;
  };
  const std::vector<Case> cases = {
      {"not found", url("/art/missing.jpg"), ErrorKind::status, 404, "/art/missing.jpg"},
      {"not an image", url("/art/page.jpg"), ErrorKind::parse, 0, "/art/page.jpg"},
      {"dropped half-way", url("/art/dropped.jpg"), ErrorKind::network, 0, "/art/dropped.jpg"},
      {"untrusted certificate", untrusted.origin() + "/art/a.jpg", ErrorKind::tls, 0, "", true},
      {"a local file", "file:///etc/hostname", ErrorKind::other, 0, ""},
      {"no host", "https:///art/a.jpg", ErrorKind::other, 0, ""},
  };
  auto artwork = store();
  auto system_trusting = ArtworkStore::create(Core::create(environment(/*trust_server=*/false)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      auto file = fetch(c.system_trust ? *system_trusting : *artwork, c.url);
      ASSERT_FALSE(file) << *file;
      EXPECT_EQ(file.error().kind(), c.kind) << file.error().chain();
      EXPECT_EQ(file.error().status(), c.status);
      // A failure is not remembered: the next ask tries again.
      if (!c.path.empty()) {
        EXPECT_EQ(server->requests(c.path).size(), static_cast<std::size_t>(attempt));
      }
    }
  }
  release(system_trusting);
  EXPECT_TRUE(untrusted.requests().empty());
  EXPECT_TRUE(images_in(dir).empty());
}

TEST_F(ArtworkStoreTest, StaysWithinItsCapDroppingTheImagesUsedLongestAgo) {
  for (const char* name : {"/art/1.jpg", "/art/2.jpg", "/art/3.jpg", "/art/4.jpg"}) {
    serve(name, ScriptedResponse::text(png(300), "image/png"));
  }
  fs::create_directories(dir);
  std::ofstream(dir / "other.1.2.tmp") << std::string(400, 'x');  // another download's
  constexpr std::uintmax_t cap = 1000;
  auto artwork = store(cap);

  std::vector<fs::path> files;
  for (const char* name : {"/art/1.jpg", "/art/2.jpg", "/art/3.jpg"}) {
    auto file = fetch(*artwork, url(name));
    ASSERT_TRUE(file) << file.error().chain();
    files.push_back(*file);
  }
  // Used three, two and one hours ago.
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 3; ++i) fs::last_write_time(files[i], now - std::chrono::hours(3 - i));

  // A hit counts as a use: the first is now the one used last, the second
  // the one used longest ago.
  ASSERT_TRUE(fetch(*artwork, url("/art/1.jpg")));
  EXPECT_GT(fs::last_write_time(files[0]), now - 1min);
  EXPECT_EQ(server->requests("/art/1.jpg").size(), 1u);

  auto fourth = fetch(*artwork, url("/art/4.jpg"));
  ASSERT_TRUE(fourth) << fourth.error().chain();
  EXPECT_TRUE(fs::exists(files[0]));
  EXPECT_FALSE(fs::exists(files[1]));
  EXPECT_TRUE(fs::exists(files[2]));
  EXPECT_TRUE(fs::exists(*fourth));
  EXPECT_TRUE(fs::exists(dir / "other.1.2.tmp"));
  std::uintmax_t total = 0;
  for (const auto& image : images_in(dir)) total += fs::file_size(image);
  EXPECT_LE(total, cap);

  // What an earlier run left counts against the cap too.
  auto next_run = store(700);
  ASSERT_TRUE(fetch(*next_run, url("/art/2.jpg")));
  total = 0;
  for (const auto& image : images_in(dir)) total += fs::file_size(image);
  EXPECT_LE(total, 700u);
}

// The folder earlier versions filled goes; what the store keeps stays.
TEST_F(ArtworkStoreTest, TheFolderOfEarlierVersionsIsRemovedAndTheStoresFilesKept) {
  const auto old = root / "tolvena" / "images";
  fs::create_directories(old / "data8");
  fs::create_directories(dir);
  std::ofstream(old / "data8" / "entry.d") << "old";
  std::ofstream(dir / "kept.jpg") << "kept";
  auto artwork = store();
  ASSERT_TRUE(core->settle(10s));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(dir / "kept.jpg"));
}

// Without a home there is no cache folder: a private folder of its own
// rather than none at all, made on the first ask rather than at start.
TEST_F(ArtworkStoreTest, WithoutACacheFolderAPrivateTemporaryOneServes) {
  serve("/art/a.jpg", ScriptedResponse::text(png(), "image/png"));
  auto env = environment();
  env.cache_dir.reset();
  auto artwork = ArtworkStore::create(Core::create(env));
  auto file = fetch(*artwork, url("/art/a.jpg"));
  ASSERT_TRUE(file) << file.error().chain();
  const auto folder = file->parent_path();
  EXPECT_TRUE(folder.filename().string().starts_with("tolvena-artwork-")) << folder;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  // The same folder serves the next ask.
  EXPECT_EQ(fetch(*artwork, url("/art/a.jpg")), file);
  EXPECT_EQ(server->requests("/art/a.jpg").size(), 1u);
  release(artwork);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tolvena::testing
