// The waveform store against an HTTPS server on loopback standing in for
// the wave host: one download per document, kept on disk and read from there
// afterwards, no credentials sent; an older track's image address leads to
// its document; failures keep their kind and nothing bad is kept.
#include "tolvena/core/artwork/waveform_store.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "run_task.hpp"
#include "tolvena/core/core.hpp"
#include "trackwire/testing/https_test_server.hpp"

namespace tolvena::testing {
namespace {

namespace fs = std::filesystem;
using trackwire::testing::HttpsTestServer;
using trackwire::testing::RecordedRequest;
using trackwire::testing::ScriptedResponse;

// The levels are the samples scaled from a height of 100 to 0..255 and rounded: 50 gives 127.5,
// which rounds to 128, and 25 gives 63.75, which rounds to 64.
constexpr const char* kDocument = R"({"width":4,"height":100,"samples":[0,50,100,25]})";

// Each test gets its own temporary root. Its core trusts the loopback server's authority and uses
// that server as the wave origin, and the store is built on that core.
class WaveformStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvena-waves-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    Environment env;
    env.cache_dir = root / "tolvena";
    env.ca_bundle = server.ca_file().string();
    // With the wave origin set to the server, addresses that are rewritten to a document land on
    // the test server.
    env.wave_origin = server.origin();
    core = Core::create(env);
    store = std::make_unique<WaveformStore>(core);
  }
  void TearDown() override {
    // The store goes first, then the core it was built on, and only then the folder under both.
    store.reset();
    core.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void serve(const std::string& path, ScriptedResponse response) {
    server.on("GET", path, [response](const RecordedRequest&) { return response; });
  }
  // Runs the store's awaitable on the core until it finishes and returns its result.
  Result<Shared<Waveform>> load(const std::string& url) { return run(*core, store->load(url)); }
  // A missing waveforms folder gives an empty list, because the error code is ignored.
  std::vector<fs::path> kept() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "tolvena" / "waveforms", ec))
      out.push_back(e.path());
    return out;
  }

  HttpsTestServer server;
  fs::path root;
  std::shared_ptr<Core> core;
  std::unique_ptr<WaveformStore> store;
};

TEST_F(WaveformStoreTest, DownloadsOnceWithoutCredentialsAndReadsTheKeptFileAfterwards) {
  serve("/abc_m.json", ScriptedResponse::json(kDocument));
  auto first = load(server.origin() + "/abc_m.json");
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(first->get().levels, (std::vector<std::uint8_t>{0, 128, 255, 64}));
  const auto requests = server.requests("/abc_m.json");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);
  ASSERT_EQ(kept().size(), 1u);

  auto again = load(server.origin() + "/abc_m.json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), first->get());
  EXPECT_EQ(server.requests("/abc_m.json").size(), 1u);

  // A kept file damaged on disk is fetched again and replaced.
  std::ofstream(kept().front(), std::ios::trunc) << "{\"width\":";
  // The cut-off file no longer parses, so the load downloads again; that makes the second request.
  EXPECT_TRUE(load(server.origin() + "/abc_m.json"));
  EXPECT_EQ(server.requests("/abc_m.json").size(), 2u);
}

TEST_F(WaveformStoreTest, AnOlderTracksImageLeadsToItsDocumentOnTheWaveHost) {
  serve("/Key9_m.json", ScriptedResponse::json(kDocument));
  // An image address ending in _m.png is rewritten to the same key with .json on the wave origin,
  // which here is the test server.
  auto waveform = load("https://wis.sndcdn.com/Key9_m.png");
  ASSERT_TRUE(waveform) << waveform.error().chain();
  EXPECT_EQ(server.requests("/Key9_m.json").size(), 1u);

  struct Row {
    const char* url;
    std::optional<std::string> document;
  };
  // A json address is kept as it is. A png address gets the given origin and a .json ending, and
  // its query is dropped. An empty key, another extension, a non-https scheme or an empty string
  // give no document.
  const Row rows[] = {
      {"https://wave.sndcdn.com/k_m.json", "https://wave.sndcdn.com/k_m.json"},
      {"https://wis.sndcdn.com/k_m.png", "https://w.example/k_m.json"},
      {"https://wis.sndcdn.com/k_m.png?x=1", "https://w.example/k_m.json"},
      {"https://wis.sndcdn.com/.png", std::nullopt},
      {"https://wis.sndcdn.com/k_m.gif", std::nullopt},
      {"file:///etc/k_m.json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WaveformStore::document_url(row.url, "https://w.example"), row.document) << row.url;
  }
}

TEST_F(WaveformStoreTest, FailuresKeepTheirKindAndNothingBadIsKept) {
  serve("/gone_m.json", ScriptedResponse::json("{}", 404));
  serve("/broken_m.json", ScriptedResponse::json(R"({"width":3,"height":)"));
  // A height of zero counts as a parse failure, just like a cut-off document.
  serve("/flat_m.json", ScriptedResponse::json(R"({"width":3,"height":0,"samples":[1,2,3]})"));
  struct Row {
    const char* path;
    ErrorKind kind;
    long status;
  };
  const Row rows[] = {
      {"/gone_m.json", ErrorKind::status, 404},
      {"/broken_m.json", ErrorKind::parse, 0},
      {"/flat_m.json", ErrorKind::parse, 0},
  };
  for (const auto& row : rows) {
    auto failed = load(server.origin() + row.path);
    ASSERT_FALSE(failed) << row.path;
    EXPECT_EQ(failed.error().kind(), row.kind) << failed.error().chain();
    EXPECT_EQ(failed.error().status(), row.status) << failed.error().chain();
  }
  // None of the three failures left a file behind.
  EXPECT_TRUE(kept().empty());
  // Text that is not a link fails before any request is made; its kind is not checked.
  EXPECT_FALSE(load("not a link"));
}

}  // namespace
}  // namespace tolvena::testing
