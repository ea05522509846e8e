// Cookies seeded into a browser session behave as if the web origin had set
// them: host-only cookies stay on the web host, parent-domain cookies reach the
// API host, foreign domains are refused.
#include <gtest/gtest.h>

#include "http_test_support.hpp"
#include "trackwire/http/browser_session.hpp"
#include "trackwire/http/set_cookie.hpp"

namespace trackwire::testing {
namespace {

using namespace std::chrono_literals;

TEST(SetCookieTest, StorageRules) {
  const auto now = std::chrono::system_clock::from_time_t(1'700'000'000);
  struct Row {
    const char* host;
    const char* set_cookie;
    std::optional<std::string> line;
  };
  const Row rows[] = {
      {"soundcloud.com", "a=1", "soundcloud.com\tFALSE\t/\tFALSE\t0\ta\t1"},
      {"soundcloud.com", "a=1; Domain=.soundcloud.com; Path=/x",
       ".soundcloud.com\tTRUE\t/x\tFALSE\t0\ta\t1"},
      {"soundcloud.com", "a=1; Domain=SoundCloud.com", ".soundcloud.com\tTRUE\t/\tFALSE\t0\ta\t1"},
      {"soundcloud.com", "a=1; Domain=evil.example", std::nullopt},
      {"soundcloud.com", "a=1; Domain=api-v2.soundcloud.com", std::nullopt},  // not a parent
      {"soundcloud.com", "a=1; Domain=com", std::nullopt},
      {"soundcloud.com", "a=1; Path=relative", "soundcloud.com\tFALSE\t/\tFALSE\t0\ta\t1"},
      {"soundcloud.com", "a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT",
       "soundcloud.com\tFALSE\t/\tFALSE\t1924992000\ta\t1"},
      {"soundcloud.com", "a=1; Expires=Thu, 01 Jan 2015 00:00:00 GMT", std::nullopt},  // expired
      {"soundcloud.com", "a=1; Expires=not a date", "soundcloud.com\tFALSE\t/\tFALSE\t0\ta\t1"},
      {"soundcloud.com", "novalue", std::nullopt},
      {"soundcloud.com", "=1", std::nullopt},
      {"soundcloud.com", "a=x\ty", std::nullopt},
      {"127.0.0.1", "a=1; Domain=127.0.0.1", "127.0.0.1\tFALSE\t/\tFALSE\t0\ta\t1"},
      {"127.0.0.1", "a=1; Domain=0.0.1", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(http::netscape_cookie_line(row.host, row.set_cookie, now), row.line)
        << row.host << " / " << row.set_cookie;
  }
}

class BrowserCookieTest : public ::testing::Test {
 protected:
  HttpsTestServer server{{.dns_names = {"web.localhost", "api.web.localhost", "other.localhost"}}};
  AsyncHarness harness{server.ca_file().string()};
  http::BrowserSession session{harness.engine, "test-agent"};

  // Names under .localhost reach the loopback without a resolver.
  void SetUp() override {
    server.on("GET", "/echo", [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  }

  std::string cookies_sent_to(const std::string& host) {
    server.clear_requests();
    auto r = harness.run(session.send("GET", server.origin(host) + "/echo", {}));
    EXPECT_TRUE(r) << (r ? "" : r.error().chain());
    return server.requests("/echo").at(0).header("Cookie").value_or("");
  }
};

TEST_F(BrowserCookieTest, CookiesFollowTheirDomains) {
  const auto web = server.origin("web.localhost");
  EXPECT_TRUE(session.add_cookie_from(web, "host_only=1"));
  EXPECT_TRUE(session.add_cookie_from(web, "parent=2; Domain=.web.localhost; Path=/"));
  EXPECT_FALSE(session.add_cookie_from(web, "foreign=3; Domain=other.localhost"));

  EXPECT_EQ(cookies_sent_to("web.localhost"), "host_only=1; parent=2");
  EXPECT_EQ(cookies_sent_to("api.web.localhost"), "parent=2");
  EXPECT_EQ(cookies_sent_to("other.localhost"), "");
  EXPECT_EQ(server.requests("/echo").size(), 1u);
}

TEST_F(BrowserCookieTest, SendsItsUserAgentFirstAndHeadersInOrder) {
  server.clear_requests();
  auto r = harness.run(
      session.send("PUT", server.origin() + "/echo",
                   {{"B-Second", "2"}, {"A-Third", "3"}, {"Content-Type", "application/json"}},
                   std::string("{}")));
  ASSERT_TRUE(r);
  const auto req = server.requests("/echo").at(0);
  EXPECT_EQ(req.method, "PUT");
  EXPECT_EQ(req.body, "{}");
  std::vector<std::string> names;
  for (const auto& [k, v] : req.headers) names.push_back(k);
  auto pos = [&](const std::string& n) {
    return std::find(names.begin(), names.end(), n) - names.begin();
  };
  EXPECT_LT(pos("User-Agent"), pos("B-Second"));
  EXPECT_LT(pos("B-Second"), pos("A-Third"));
  EXPECT_EQ(req.header("User-Agent"), "test-agent");
}

TEST_F(BrowserCookieTest, ResponsesCanSetCookiesForLaterRequests) {
  server.on("GET", "/set", [](const RecordedRequest&) {
    return ScriptedResponse{.headers = {{"Set-Cookie", "fresh=yes; Path=/"}}};
  });
  ASSERT_TRUE(harness.run(session.send("GET", server.origin("web.localhost") + "/set", {})));
  EXPECT_EQ(cookies_sent_to("web.localhost"), "fresh=yes");
}

// A connection that goes silent must end in a transport failure, not hang a
// like toggle or a stream resolution forever. (The app waits 30 s; the
// mechanism is the same at one second.)
TEST_F(BrowserCookieTest, ASilentTransferIsAbortedAsATimeout) {
  for (auto fault :
       {ScriptedResponse::Fault::stall_headers, ScriptedResponse::Fault::stall_mid_body}) {
    server.on("GET", "/silent", [fault](const RecordedRequest&) {
      return ScriptedResponse{.body = std::string(4000, 'x'), .fault = fault};
    });
    http::BrowserSession quick(harness.engine, "test-agent", std::chrono::seconds(1));
    auto r = harness.run(quick.send("GET", server.origin() + "/silent", {}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "request: operation timed out: nothing received for 1 seconds");
  }
}

}  // namespace
}  // namespace trackwire::testing
