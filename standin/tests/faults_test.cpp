// Every fault knob does what it says, the request log records what happened,
// and bad fault rules are refused with a clear message.

#include "tolvena/standin/faults.hpp"

#include <boost/json.hpp>

#include "standin_fixture.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

class FaultsTest : public StandinTest {
 protected:
  void add(const std::string& rule) { admin("POST", "/faults", rule); }
  json::array logged(const std::string& origin = "api") {
    return admin("GET", "/requests?origin=" + origin).at("requests").as_array();
  }
};

TEST_F(FaultsTest, StatusFaultsFireOnTheNextRequestsOfTheirPathOnly) {
  const auto tok = token();
  add(R"({"kind":"status","status":429,"count":2,"path":"/me"})");
  add(R"({"kind":"status","status":500,"path":"/stream"})");
  const auto first = api("/me", tok);
  EXPECT_EQ(first.status, 429);
  EXPECT_EQ(first.header("Retry-After"), "1");
  EXPECT_EQ(api("/me", tok).status, 429);
  EXPECT_EQ(api("/me", tok).status, 200) << "the count is used up";
  EXPECT_EQ(api("/stream?limit=5", tok).status, 500);
  EXPECT_EQ(api("/stream?limit=5", tok).status, 500) << "no count: every time";
  EXPECT_EQ(admin("GET", "/faults").as_array().size(), 1u);
  admin("DELETE", "/faults");
  EXPECT_EQ(api("/stream?limit=5", tok).status, 200);
}

TEST_F(FaultsTest, AStatusFaultOnAWriteLeavesTheConnectionUsable) {
  // The fault answers before the request's body is read; on a kept-alive
  // connection that body must not become the next request.
  const auto tok = token();
  add(R"({"kind":"status","status":500,"count":1,"method":"PUT"})");
  auto c = client(origins().api);
  c->set_keep_alive(true);
  const httplib::Headers auth{{"Authorization", "OAuth " + tok}};
  auto put = c->Put("/me/track_reposts/1?client_id=" + client_id(), auth, std::string(300, 'x'),
                    "text/plain");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 500);
  auto next = c->Get("/stream?limit=5&client_id=" + client_id(), auth);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200) << next->body;
}

TEST_F(FaultsTest, RateFaultsFireOnSomeRequests) {
  const auto tok = token();
  add(R"({"kind":"status","status":403,"rate":0.5,"path":"/me"})");
  int refused = 0;
  for (int i = 0; i < 40; ++i) refused += api("/me", tok).status == 403;
  EXPECT_GT(refused, 5);
  EXPECT_LT(refused, 35);
}

TEST_F(FaultsTest, MalformedPageIsCompleteButNotJson) {
  const auto tok = token();
  add(R"({"kind":"malformed","count":1,"path":"/stream"})");
  const auto bad = api("/stream?limit=20", tok);
  const auto good = api("/stream?limit=20", tok);
  EXPECT_EQ(bad.status, 200);
  boost::system::error_code ec;
  json::parse(bad.body, ec);
  EXPECT_TRUE(ec) << "the page parsed";
  EXPECT_TRUE(good.body.starts_with(bad.body));
}

TEST_F(FaultsTest, DroppedConnectionLosesTheRestOfTheBody) {
  const auto tok = token();
  add(R"({"kind":"drop","count":1,"path":"/stream"})");
  const auto reply = api("/stream?limit=20", tok);
  EXPECT_NE(reply.error, httplib::Error::Success) << "status " << reply.status;
  EXPECT_EQ(api("/stream?limit=20", tok).status, 200);
  const auto log = logged();
  bool seen = false;
  for (const auto& e : log) seen = seen || (e.at("fault") == "drop" && e.at("path") == "/stream");
  EXPECT_TRUE(seen);
}

TEST_F(FaultsTest, StalledBodyHangsUntilTheClientGivesUp) {
  const auto tok = token();
  add(R"({"kind":"stall","count":1,"path":"/stream","stall_ms":5000})");
  auto c = client(origins().api);
  c->set_read_timeout(1);
  const auto res =
      c->Get("/stream?limit=20&client_id=" + client_id(), {{"Authorization", "OAuth " + tok}});
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::Read);
}

TEST_F(FaultsTest, TrickledBodyArrivesWholeInSmallPieces) {
  const auto tok = token();
  add(R"({"kind":"trickle","count":1,"path":"/me","chunk_bytes":100,"interval_ms":10})");
  auto c = client(origins().api);
  std::string body;
  int pieces = 0;
  const auto res = c->Get("/me?client_id=" + client_id(), {{"Authorization", "OAuth " + tok}},
                          [&](const char* data, std::size_t n) {
                            body.append(data, n);
                            ++pieces;
                            return true;
                          });
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(body, api("/me", tok).body);
  EXPECT_GE(pieces, static_cast<int>(body.size() / 100) / 2);
}

TEST_F(FaultsTest, LatencyAndDelaysSlowAnswersDown) {
  const auto tok = token();
  admin("PUT", "/knobs", R"({"latency_ms":150})");
  add(R"({"kind":"delay","delay_ms":200,"count":1,"path":"/me"})");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(api("/me", tok).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
}

TEST_F(FaultsTest, RequestLogRecordsMethodPathQueryHeadersStatusAndTiming) {
  const auto tok = token();
  api("/tracks/1?x=1", tok);
  const auto log = logged();
  ASSERT_FALSE(log.empty());
  const auto& e = log.back().as_object();
  EXPECT_EQ(e.at("method"), "GET");
  EXPECT_EQ(e.at("path"), "/tracks/1");
  EXPECT_NE(std::string(e.at("query").as_string()).find("x=1"), std::string::npos);
  EXPECT_EQ(e.at("headers").at("Authorization"), ("OAuth " + tok).c_str());
  EXPECT_EQ(e.at("status").as_int64(), 404);
  EXPECT_GE(e.at("duration_ms").as_double(), 0.0);
  admin("DELETE", "/requests");
  EXPECT_TRUE(logged().empty());
}

TEST(FaultRuleTest, RulesFromTextAndJsonAreCheckedStrictly) {
  auto ok = fault_from_text("kind=status,status=429,count=3,path=/users/*/likes,origin=api");
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_EQ(ok->status, 429);
  EXPECT_EQ(*ok->count, 3);
  for (const char* bad :
       {"status=429", "kind=explode", "kind=status,count=0", "kind=status,status=99",
        "kind=status,rate=2", "kind=status,count=1,rate=0.5", "kind=status,origin=mars",
        "kind=status,colour=red", "kind=status,count"}) {
    EXPECT_FALSE(fault_from_text(bad)) << bad;
  }
  EXPECT_FALSE(fault_from_json(json::parse(R"({"kind":"delay","delay_ms":"soon"})")));
  EXPECT_FALSE(fault_from_json(json::parse(R"([1])")));

  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  for (const auto& c : {Case{"/users/*/likes", "/users/42/likes", true},
                        Case{"/users/*/likes", "/users/42/likes/x", false},
                        Case{"/stream*", "/stream/users/1/reposts", true},
                        Case{"*", "/anything", true}, Case{"/me", "/meh", false}}) {
    EXPECT_EQ(path_matches(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
  }
}

}  // namespace
}  // namespace tolvena::standin::testing
