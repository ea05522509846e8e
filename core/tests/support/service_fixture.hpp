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
    setenv("TOLVENA_API_BASE", server.origin().c_str(), 1);
    setenv("TOLVENA_WEB_ORIGIN", server.origin().c_str(), 1);
    setenv("TOLVENA_ASSET_ORIGIN", server.origin().c_str(), 1);
    setenv("TOLVENA_CA_BUNDLE", server.ca_file().c_str(), 1);
    // Settings and playback state go to a directory of this test's own.
    config_home =
        std::filesystem::temp_directory_path() /
        ("tolvena-test-" + std::to_string(getpid()) + "-" + std::to_string(++instances()));
    std::filesystem::create_directories(config_home);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    serve_client_id("cid-42");
    core = Core::create();
  }

  void TearDown() override {
    // Tasks still running hold the core; let them finish while the server is
    // still here, so nothing of this test runs on into the next.
    std::weak_ptr<Core> gone = core;
    core.reset();
    EXPECT_TRUE(wait_until([&] { return gone.expired(); })) << "a task outlived its test";
    for (const char* v :
         {"TOLVENA_API_BASE", "TOLVENA_WEB_ORIGIN", "TOLVENA_ASSET_ORIGIN", "TOLVENA_CA_BUNDLE"}) {
      unsetenv(v);
    }
    InMemoryKeychain::reset();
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

  void sign_in(const std::string& token = "2-token") { auth::save_token(token); }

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
