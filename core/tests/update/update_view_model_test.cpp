// The update view model against a manifest served over HTTPS on loopback:
// what it publishes for each kind of manifest, what a dismissal remembers,
// and that every failed check is logged and leaves the state alone.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "../persistence/config_home.hpp"
#include "recording_observer.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/viewmodel/update.hpp"
#include "tolvena/testing/log_capture.hpp"
#include "trackwire/testing/https_test_server.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;
using trackwire::testing::HttpsTestServer;
using trackwire::testing::RecordedRequest;
using trackwire::testing::ScriptedResponse;

// check and ends find the line that ends a check by filtering captured records on this target.
constexpr const char* kTarget = "tolvena_core::viewmodel::update";

// Polls every 5 ms on the steady clock and returns false once 10 s pass without the condition.
bool wait_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The state published when a release is on offer: its version text and the chosen link.
UpdateState offer(std::string version, std::string link) {
  return UpdateState{UpdateInfo{std::move(version), std::move(link)}};
}

// Each test gets its own settings folder and HTTPS server, plus a Core whose update checks go to
// that server.
class UpdateViewModelTest : public ::testing::Test {
 protected:
  ConfigHome home;
  HttpsTestServer server;
  std::shared_ptr<Core> core;

  void SetUp() override { core = Core::create(environment(/*trusting=*/true)); }
  void TearDown() override { core.reset(); }

  // The manifest at the test server, whose authority is trusted or not, and
  // the settings in this test's folder.
  Environment environment(bool trusting) const {
    Environment env;
    env.config_dir = home.dir();
    // Without the server's CA file the client cannot verify the test server, which the untrusting
    // check depends on.
    if (trusting) env.ca_bundle = server.ca_file().string();
    // Points checks at the test server rather than the built-in address.
    env.update_url = manifest_url();
    return env;
  }

  std::string manifest_url() const { return server.origin() + "/latest.json"; }
  std::string link(const std::string& file) const { return server.origin() + "/releases/" + file; }

  // A later call replaces the handler for the manifest path, which is how tests switch to a
  // failing or newer manifest mid-test. Body and status are captured by value.
  void serve(std::string body, int status = 200) {
    server.on("GET", "/latest.json", [body, status](const RecordedRequest&) {
      return ScriptedResponse::json(body, status);
    });
  }
  // A release manifest whose linux download is the .tar.gz, so that file is the link offered.
  void serve_release(const std::string& version) {
    serve(R"({"version":")" + version + R"(","url":")" + link(version) +
          R"(","downloads":{"linux":")" + link(version + ".tar.gz") + R"("}})");
  }

  // A new view model (a new run of the application) with a recording observer.
  std::pair<std::shared_ptr<UpdateViewModel>, std::shared_ptr<RecordingObserver<UpdateState>>>
  start() {
    // Each call builds a fresh view model from the same core, standing in for a new run. subscribe
    // delivers the current state at once, so every observer starts with UpdateState{}.
    auto vm = core->update_view_model();
    auto observer = std::make_shared<RecordingObserver<UpdateState>>();
    vm->subscribe(observer);
    return {vm, observer};
  }

  // Runs a check and waits for the log line that ends it; returns that line.
  static LogCapture::Record check(UpdateViewModel& vm, LogCapture& log) {
    // Counting first makes the wait need a new line, not one already captured before this check.
    const auto before = ends(log).size();
    vm.dispatch(UpdateCmd::check);
    EXPECT_TRUE(wait_until([&] { return ends(log).size() > before; }));
    auto records = ends(log);
    // On timeout with no line at all, an empty record is returned so the caller's comparisons fail
    // instead of indexing an empty vector.
    return records.empty() ? LogCapture::Record{} : records.back();
  }

  // The lines a check ends with: an offer or one of the reasons for none.
  static std::vector<LogCapture::Record> ends(const LogCapture& log) {
    std::vector<LogCapture::Record> out;
    for (auto& r : log.records()) {
      if (r.target == kTarget) out.push_back(r);
    }
    return out;
  }
};

// The running version is 0.1.0. Only an offer logs at info and an advertised release without a
// usable link logs at warn; everything else logs at debug. A two-part version is not newer, just
// "nothing to offer". A 500 fails even with a valid manifest body.
TEST_F(UpdateViewModelTest, PublishesAnOfferOnlyForANewerReleaseWithAnHttpsLink) {
  struct Row {
    std::string name;
    std::string body;
    int status;
    std::optional<UpdateState> offered;
    log::Level level;
    std::string line;
  };
  const std::string page = link("0.2.0");
  const std::string file = link("0.2.0.tar.gz");
  // Dropping the first five characters ("https") and prefixing "http" gives the same file over
  // plain HTTP.
  const std::string plain_file = "http" + file.substr(5);
  const std::string failed = "update: check against " + manifest_url() + " failed: ";
  const Row rows[] = {
      {"same version", R"({"version":"0.1.0","url":")" + page + R"("})", 200, std::nullopt,
       log::Level::debug, "update: running 0.1.0, site has 0.1.0 - nothing to offer"},
      {"older version", R"({"version":"0.0.9","url":")" + page + R"("})", 200, std::nullopt,
       log::Level::debug, "update: running 0.1.0, site has 0.0.9 - nothing to offer"},
      {"platform link",
       R"({"version":"v0.2.0","url":")" + page + R"(","downloads":{"linux":")" + file + R"("}})",
       200, offer("v0.2.0", file), log::Level::info, "update: v0.2.0 available (running 0.1.0)"},
      {"page link", R"({"version":"0.2.0","url":")" + page + R"("})", 200, offer("0.2.0", page),
       log::Level::info, "update: 0.2.0 available (running 0.1.0)"},
      {"plain-HTTP platform link",
       R"({"version":"0.2.0","url":")" + page + R"(","downloads":{"linux":")" + plain_file +
           R"("}})",
       200, offer("0.2.0", page), log::Level::info, "update: 0.2.0 available (running 0.1.0)"},
      {"no HTTPS link at all",
       R"({"version":"0.2.0","url":"http://x.io/r","downloads":{"linux":")" + plain_file + R"("}})",
       200, std::nullopt, log::Level::warn,
       "update: 0.2.0 advertised with no usable download link"},
      {"two-part version", R"({"version":"1.0","url":")" + page + R"("})", 200, std::nullopt,
       log::Level::debug, "update: running 0.1.0, site has 1.0 - nothing to offer"},
      {"HTML page", "<html><body>Moved</body></html>", 200, std::nullopt, log::Level::debug,
       failed + "manifest: syntax error at line 1 column 1"},
      {"missing url", R"({"version":"0.2.0"})", 200, std::nullopt, log::Level::debug,
       failed + "manifest: missing field `url` at line 1 column 19"},
      {"not found", "{}", 404, std::nullopt, log::Level::debug,
       failed + "status code 404 Not Found"},
      {"server error with a manifest", R"({"version":"0.2.0","url":")" + page + R"("})", 500,
       std::nullopt, log::Level::debug, failed + "status code 500 Internal Server Error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    serve(row.body, row.status);
    auto [vm, observer] = start();
    LogCapture log;
    const auto end = check(*vm, log);
    EXPECT_EQ(end.level, row.level);
    EXPECT_EQ(end.message, row.line);
    // The initial delivery from subscribe is always first; only an offer adds a second state.
    std::vector<UpdateState> expected{UpdateState{}};
    if (row.offered) {
      // Waits for the second delivery before comparing the recorded states.
      ASSERT_TRUE(observer->wait_for(2));
      expected.push_back(*row.offered);
    }
    EXPECT_EQ(observer->states(), expected);
    EXPECT_EQ(vm->snapshot(), expected.back());
  }
}

// One GET to the configured path, identified by the "tolvena/0.1.0" user agent. A core without the
// CA file must then fail the check and publish nothing past the initial state.
TEST_F(UpdateViewModelTest, AsksTheConfiguredAddressAsTolvenaOverVerifiedTls) {
  serve_release("0.2.0");
  auto [vm, observer] = start();
  vm->dispatch(UpdateCmd::check);
  ASSERT_TRUE(observer->wait_for(2));
  const auto requests = server.requests("/latest.json");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("User-Agent"), "tolvena/0.1.0");

  // A server the client does not trust gets no say.
  core = Core::create(environment(/*trusting=*/false));
  auto [untrusting, untrusting_observer] = start();
  LogCapture log;
  const auto end = check(*untrusting, log);
  EXPECT_TRUE(end.message.starts_with("update: check against " + manifest_url() + " failed: "))
      << end.message;
  EXPECT_EQ(untrusting_observer->states(), std::vector<UpdateState>{UpdateState{}});
}

TEST_F(UpdateViewModelTest, ADismissedReleaseIsNeverOfferedAgainButANewerOneIs) {
  // Settings the dismissal must carry over untouched.
  core->config_files().save_settings(persistence::Settings{0.4, 320, false, std::nullopt});
  serve_release("0.2.0");
  {
    auto [vm, observer] = start();
    vm->dispatch(UpdateCmd::check);
    ASSERT_TRUE(observer->wait_for(2));
    // Dismissal publishes before dispatch returns, since the states are checked right away.
    vm->dispatch(UpdateCmd::dismiss);
    // The offer goes at once; the settings are written after.
    EXPECT_EQ(observer->states(),
              (std::vector<UpdateState>{{}, offer("0.2.0", link("0.2.0.tar.gz")), {}}));
    // Waits up to 10 s for the background settings write before reading it back.
    ASSERT_TRUE(core->settle(10s));
    EXPECT_EQ(core->config_files().load_settings(),
              (persistence::Settings{0.4, 320, false, "0.2.0"}));

    // Nothing left to dismiss: nothing written, nothing published.
    const auto before = home.read("settings.json");
    // With the file removed, any write by the second dismissal would recreate it.
    std::filesystem::remove(home.file("settings.json"));
    vm->dispatch(UpdateCmd::dismiss);
    ASSERT_TRUE(core->settle(10s));
    EXPECT_FALSE(std::filesystem::exists(home.file("settings.json")));
    EXPECT_EQ(observer->count(), 3u);
    // The saved file is put back so the next run reads the dismissal.
    home.write("settings.json", *before);
  }
  {
    // The next run: the same release stays dismissed.
    auto [vm, observer] = start();
    LogCapture log;
    // The next run reads the stored dismissal, logs it and publishes nothing beyond the initial
    // state.
    EXPECT_EQ(check(*vm, log).message, "update: 0.2.0 already dismissed");
    EXPECT_EQ(observer->states(), std::vector<UpdateState>{UpdateState{}});

    // A later release is offered as usual.
    serve_release("0.2.1");
    vm->dispatch(UpdateCmd::check);
    ASSERT_TRUE(observer->wait_for(2));
    EXPECT_EQ(observer->states(),
              (std::vector<UpdateState>{{}, offer("0.2.1", link("0.2.1.tar.gz"))}));
  }
}

// A 503 on a later check logs the failure, publishes nothing and leaves the earlier offer as the
// snapshot.
TEST_F(UpdateViewModelTest, AFailedCheckKeepsTheEarlierOffer) {
  serve_release("0.2.0");
  auto [vm, observer] = start();
  vm->dispatch(UpdateCmd::check);
  ASSERT_TRUE(observer->wait_for(2));

  serve("{}", 503);
  LogCapture log;
  EXPECT_EQ(check(*vm, log).message, "update: check against " + manifest_url() +
                                         " failed: status code 503 Service Unavailable");
  EXPECT_EQ(observer->count(), 2u);
  EXPECT_EQ(vm->snapshot(), offer("0.2.0", link("0.2.0.tar.gz")));
}

TEST_F(UpdateViewModelTest, ADismissalHoldsForTheRunEvenWhenTheSettingsCannotBeWritten) {
  // The config directory is a file: nothing can be saved.
  std::ofstream(home.dir()) << "in the way";
  serve_release("0.2.0");
  auto [vm, observer] = start();
  vm->dispatch(UpdateCmd::check);
  ASSERT_TRUE(observer->wait_for(2));
  vm->dispatch(UpdateCmd::dismiss);
  // The dismissal is published at once, whatever happens to the write.
  ASSERT_EQ(observer->count(), 3u);

  LogCapture log;
  // The dismissal is held in memory, so even with no settings saved the same release is not
  // offered again in this run.
  EXPECT_EQ(check(*vm, log).message, "update: 0.2.0 already dismissed");
  EXPECT_EQ(observer->count(), 3u);
  EXPECT_EQ(vm->snapshot(), UpdateState{});
}

}  // namespace
}  // namespace tolvena::testing
