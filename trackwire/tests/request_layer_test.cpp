// The request layer against a real HTTPS server on loopback: retries, delay,
// timeout, headers, decoding and trust.
#include <gtest/gtest.h>

#include <boost/asio/use_future.hpp>
#include <set>

#include "http_test_support.hpp"
#include "tolvena/user_agent.hpp"
#include "trackwire/client/soundcloud_client.hpp"
#include "trackwire/http/curl_adapter.hpp"

namespace trackwire::testing {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh loopback HTTPS server, a harness that trusts that server's CA file, and
// one CurlAdapter on the harness engine. Members are set up in declaration order, so server must
// stay above harness and harness above adapter.
class RequestLayerTest : public ::testing::Test {
 protected:
  HttpsTestServer server;
  AsyncHarness harness{server.ca_file().string()};
  std::shared_ptr<http::CurlAdapter> adapter = std::make_shared<http::CurlAdapter>(harness.engine);

  // The authorization object is shared with every client built here, so a set() after client()
  // still shows up in that client's requests.
  std::shared_ptr<Authorization> authorization = std::make_shared<Authorization>(server.origin());

  // A client whose id is given, so no discovery runs.
  SoundCloudClient client() {
    // api_base points at the loopback server, so API calls reach the scripted handlers.
    Hosts hosts;
    hosts.api_base = server.origin();
    return harness.run(SoundCloudClient::with_http_client(adapter, "cid-1", hosts, authorization))
        .value();
  }

  // This is a raw adapter GET with both trailing arguments empty, which skips the client's query
  // and header handling.
  tolvena::Result<std::string> get(const std::string& path) {
    return harness.run(adapter->get(server.origin() + path, {}, {}));
  }

  // Answers the given statuses in turn, then 200 with "final".
  void script(const std::string& path, std::vector<int> statuses) {
    // The counter sits behind a shared_ptr so that the copy of the handler held by the server
    // keeps counting across calls. Each scripted answer carries its index, as in {"n":0}.
    auto calls = std::make_shared<std::size_t>(0);
    server.on("GET", path, [calls, statuses](const RecordedRequest&) {
      const auto i = (*calls)++;
      if (i < statuses.size())
        return ScriptedResponse::json("{\"n\":" + std::to_string(i) + "}", statuses[i]);
      return ScriptedResponse::json("final");
    });
  }
};

// Thirty requests are each held open 50 ms by the server. The test requires at least two
// connections, showing they run in parallel, and at most six.
TEST_F(RequestLayerTest, ABurstToOneHostUsesAtMostSixConnections) {
  server.on("GET", "/slow", [](const RecordedRequest&) {
    auto answer = ScriptedResponse::json("{}");
    answer.delay = 50ms;  // long enough for the whole burst to be in flight at once
    return answer;
  });
  std::vector<std::future<tolvena::Result<std::string>>> burst;
  for (int i = 0; i < 30; ++i) {
    // co_spawn with use_future starts every request before any result is awaited, so all thirty
    // are in flight together.
    burst.push_back(boost::asio::co_spawn(
        harness.io(), adapter->get(server.origin() + "/slow", {}, {}), boost::asio::use_future));
  }
  for (auto& f : burst) EXPECT_TRUE(f.get().has_value());
  std::set<std::uint64_t> connections;
  for (const auto& r : server.requests("/slow")) connections.insert(r.connection);
  EXPECT_EQ(server.requests("/slow").size(), 30u);
  EXPECT_GE(connections.size(), 2u);  // still in parallel
  EXPECT_LE(connections.size(), 6u);
}

// Only 429 and 403 lead to a retry, and only one. The second answer is returned as it is, whether
// it is a success or an error.
TEST_F(RequestLayerTest, RetriesOnceAfter429And403Only) {
  struct Row {
    std::vector<int> statuses;
    std::string expected;  // body, or the error text
    std::size_t requests;
  };
  const Row rows[] = {
      {{429}, "final", 2},
      {{429, 429}, "status code 429 Too Many Requests", 2},
      {{403}, "final", 2},
      {{403, 403}, "status code 403 Forbidden", 2},
      {{403, 429}, "status code 429 Too Many Requests", 2},  // one retry, whatever it answers
      {{500}, "status code 500 Internal Server Error", 1},
      {{404}, "status code 404 Not Found", 1},
      {{401}, "status code 401 Unauthorized", 1},
  };
  int n = 0;
  for (const auto& row : rows) {
    // Each row gets its own path, so request counts do not mix and each handler keeps its own
    // counter.
    const std::string path = "/retry/" + std::to_string(n++);
    script(path, row.statuses);
    auto r = get(path);
    // A success is compared as its body, a failure as its error chain, so one expected string
    // covers both.
    EXPECT_EQ(r ? *r : r.error().chain(), row.expected) << path;
    EXPECT_EQ(server.requests(path).size(), row.requests) << path;
  }
}

// After a 429 the retry must wait at least 490 ms, half a second less a margin for timing. After a
// 403 the gap must be shorter than that wait.
TEST_F(RequestLayerTest, RetryAfter429WaitsHalfASecondAnd403RetriesAtOnce) {
  script("/slow", {429});
  script("/fast", {403});
  ASSERT_TRUE(get("/slow"));
  ASSERT_TRUE(get("/fast"));
  auto slow = server.requests("/slow");
  auto fast = server.requests("/fast");
  EXPECT_GE(slow[1].at - slow[0].at, 490ms);
  EXPECT_LT(fast[1].at - fast[0].at, slow[1].at - slow[0].at);
}

TEST_F(RequestLayerTest, ApiGetSendsUserAgentAuthorizationAndClientId) {
  server.on("GET", "/users/7/likes",
            [](const RecordedRequest&) { return ScriptedResponse::json("[]"); });
  auto c = client();
  // This is set after the client is built, to show the header is read per request and not copied
  // at construction.
  authorization->set("OAuth 2-abc");
  auto body = harness.run(c.api_get("users/7/likes?limit=200", {{"q", "a b&c"}}));
  ASSERT_TRUE(body) << body.error().chain();
  auto req = server.requests("/users/7/likes").at(0);
  EXPECT_EQ(req.header("User-Agent"), tolvena::kBrowserUserAgent);
  EXPECT_EQ(req.header("Authorization"), "OAuth 2-abc");
  // The query must hold the path's own limit, the client's client_id, which the client adds, and
  // the given parameter.
  EXPECT_EQ(req.params(), (std::map<std::string, std::string>{
                              {"limit", "200"}, {"client_id", "cid-1"}, {"q", "a b&c"}}));
  // Form encoding turns the space into + and & into %26, so the value cannot split the query.
  EXPECT_NE(req.query.find("q=a+b%26c"), std::string::npos) << req.query;  // form-urlencoded
}

TEST_F(RequestLayerTest, GetUrlInsertsTheSlash) {
  auto c = client();
  EXPECT_EQ(c.get_url("me"), server.origin() + "/me");
  EXPECT_EQ(c.get_url("/me"), server.origin() + "/me");
  EXPECT_EQ(c.get_url(""), server.origin() + "/");
  // A client_id passed in is replaced by the client's own, and other parameters are kept.
  EXPECT_EQ(c.get_params({{"client_id", "old"}, {"a", "1"}}),
            (StringMap{{"client_id", "cid-1"}, {"a", "1"}}));
}

// A 204 gives an empty body. An ISO-8859-1 body is re-encoded to UTF-8, and each invalid UTF-8
// byte in a JSON body becomes U+FFFD, whose UTF-8 form is EF BF BD.
TEST_F(RequestLayerTest, EmptyBodiesAndCharsets) {
  server.on("GET", "/empty",
            [](const RecordedRequest&) { return ScriptedResponse{.status = 204}; });
  server.on("GET", "/latin1", [](const RecordedRequest&) {
    return ScriptedResponse::text("caf\xE9", "text/plain; charset=ISO-8859-1");
  });
  server.on("GET", "/broken", [](const RecordedRequest&) {
    return ScriptedResponse::text("ok \xFF\xFE end", "application/json");
  });
  EXPECT_EQ(get("/empty").value(), "");
  EXPECT_EQ(get("/latin1").value(), "caf\xC3\xA9");
  EXPECT_EQ(get("/broken").value(), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST_F(RequestLayerTest, BrokenConnectionsAreRequestFailures) {
  server.on("GET", "/drop", [](const RecordedRequest&) {
    // The server sends part of a 10000-byte body and then drops the connection.
    return ScriptedResponse{.body = std::string(10000, 'x'),
                            .fault = ScriptedResponse::Fault::drop_mid_body};
  });
  auto dropped = get("/drop");
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().kind(), tolvena::ErrorKind::network);
  EXPECT_TRUE(dropped.error().chain().starts_with("request: ")) << dropped.error().chain();

  // Nothing listens on a port we just released.
  std::string closed;
  {
    HttpsTestServer gone;
    closed = gone.origin();
  }
  auto refused = harness.run(adapter->get(closed + "/x", {}, {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), tolvena::ErrorKind::network);
}

// The stranger server's CA is unknown to the harness, so the TLS handshake fails and no HTTP
// request reaches the server.
TEST_F(RequestLayerTest, CertificateFromAnUntrustedAuthorityIsRefused) {
  HttpsTestServer stranger;  // its own CA, which nobody told the client about
  stranger.on("GET", "/", [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  auto r = harness.run(adapter->get(stranger.origin() + "/", {}, {}));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().chain().starts_with("request: ")) << r.error().chain();
  EXPECT_TRUE(stranger.requests().empty());  // no request got through
  // Trusting only the system's authorities, as a person's machine does, the
  // failure is told apart as the certificate's.
  AsyncHarness system_only;
  auto plain_adapter = std::make_shared<http::CurlAdapter>(system_only.engine);
  auto plain = system_only.run(plain_adapter->get(stranger.origin() + "/", {}, {}));
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().kind(), tolvena::ErrorKind::tls) << plain.error().chain();
  EXPECT_TRUE(stranger.requests().empty());
}

TEST_F(RequestLayerTest, RequestsTakingLongerThanTenSecondsTimeOut) {
  server.on("GET", "/stall", [](const RecordedRequest&) {
    // The server never sends headers, so the request can only end through the adapter's own
    // timeout.
    return ScriptedResponse{.fault = ScriptedResponse::Fault::stall_headers};
  });
  auto r = get("/stall");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), tolvena::ErrorKind::timeout) << r.error().chain();
}

TEST_F(RequestLayerTest, AnAdapterWithADelayWaitsBeforeEachCall) {
  server.on("GET", "/d", [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  // The delay is checked against the server's arrival time, measured from just before the call.
  const auto delay = http::request_delay("250");
  ASSERT_TRUE(delay);
  http::CurlAdapter slow(harness.engine, *delay);
  const auto start = std::chrono::steady_clock::now();
  auto r = harness.run(slow.get(server.origin() + "/d", {}, {}));
  ASSERT_TRUE(r);
  EXPECT_GE(server.requests("/d").at(0).at - start, 250ms);
}

// A null value means unset. Zero, signs other than a single '+', spaces, trailing text and 2^64
// (which overflows) all give nullopt.
TEST(RequestDelayTest, ParsesOnlyWholeUnsignedDecimals) {
  struct Row {
    const char* value;
    std::optional<long long> ms;
  };
  const Row rows[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"abc", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"12x", std::nullopt},
      {" 5", std::nullopt},
      {"++5", std::nullopt},
      {"+7", 7},
      {"250", 250},
  };
  for (const auto& row : rows) {
    auto d = http::request_delay(row.value);
    // count() is compared with the row's number, so the expected values are in the duration's own
    // unit.
    EXPECT_EQ(d ? std::optional(d->count()) : std::nullopt, row.ms)
        << (row.value ? row.value : "(unset)");
  }
}

// The Authorization value must not appear in the description, though the header name stays, and
// other headers are shown as they are.
TEST(DescribeRequestTest, RedactsTheAuthorization) {
  auto text =
      http::describe_request("GET", "https://api/me?client_id=x",
                             {{"Authorization", "OAuth secret-token"}, {"User-Agent", "ua"}});
  EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
  EXPECT_NE(text.find("Authorization: <redacted>"), std::string::npos) << text;
  EXPECT_NE(text.find("User-Agent: ua"), std::string::npos) << text;
}

}  // namespace
}  // namespace trackwire::testing
