#pragma once
// A Core pointed at an in-process HTTPS server that plays the service: its
// web origin serves a home page whose bundle carries a client id, and the
// in-memory keychain holds the credentials.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "run_task.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/environment.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/pal/testing/test_platform.hpp"
#include "trackwire/testing/https_test_server.hpp"

namespace tolvena::testing {

using trackwire::testing::HttpsTestServer;
using trackwire::testing::RecordedRequest;
using trackwire::testing::ScriptedResponse;

class ServiceFixture : public ::testing::Test {
 protected:
  HttpsTestServer server;
  std::shared_ptr<Core> core;
  std::filesystem::path config_home;

  static int& instances() {
    static int n = 0;
    return n;
  }

  void SetUp() override {
    InMemoryKeychain::reset();
    // Settings and playback state go to a directory of this test's own.
    config_home =
        std::filesystem::temp_directory_path() /
        ("tolvena-test-" + std::to_string(getpid()) + "-" + std::to_string(++instances()));
    std::filesystem::create_directories(config_home);
    serve_client_id("cid-42");
    core = Core::create(environment());
  }

  void TearDown() override {
    // Tasks still running hold the core; let them finish while the server is
    // still here, so nothing of this test runs on into the next.
    std::weak_ptr<Core> gone = core;
    core.reset();
    EXPECT_TRUE(wait_until([&] { return gone.expired(); })) << "a task outlived its test";
    InMemoryKeychain::reset();
  }

  // What the program would read with the service at the test server, which
  // it trusts, and its files in this test's folder.
  Environment environment() const {
    Environment env;
    env.config_dir = config_home / "tolvena";
    env.api_base = env.web_origin = env.asset_origin = server.origin();
    env.ca_bundle = server.ca_file().string();
    return env;
  }

  // The credential store the core uses: the in-memory test keychain.
  static auth::CredentialStore credentials() {
    return auth::CredentialStore(make_keychain_backend({}));
  }

  // The home page names one bundle, which carries `id`.
  void serve_client_id(const std::string& id) {
    const std::string page = "<html><script crossorigin src=\"" + server.origin() +
                             "/assets/app-1.js\"></script></html>";
    server.on("GET", "/",
              [page](const RecordedRequest&) { return ScriptedResponse::text(page, "text/html"); });
    server.on("GET", "/assets/app-1.js", [id](const RecordedRequest&) {
      return ScriptedResponse::text("x={client_id:\"" + id + "\"}", "application/javascript");
    });
  }

  void sign_in(const std::string& token = "2-token") { credentials().save_token(token); }

  // Number of home-page fetches, one per discovery.
  std::size_t discoveries() const { return server.requests("/").size(); }

  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

}  // namespace tolvena::testing
