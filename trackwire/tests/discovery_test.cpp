#include "trackwire/client/discovery.hpp"

#include <gtest/gtest.h>

#include "http_test_support.hpp"
#include "trackwire/http/curl_adapter.hpp"

namespace trackwire::testing {
namespace {

class DiscoveryTest : public ::testing::Test {
 protected:
  HttpsTestServer server;
  AsyncHarness harness{server.ca_file().string()};
  http::CurlAdapter adapter{harness.engine};
  Hosts hosts{
      .api_base = server.origin(), .web_origin = server.origin(), .asset_origin = server.origin()};

  void page(const std::string& html) {
    server.on("GET", "/",
              [html](const RecordedRequest&) { return ScriptedResponse::text(html, "text/html"); });
  }
  void bundle(const std::string& name, const std::string& js, int status = 200) {
    server.on("GET", "/assets/" + name, [js, status](const RecordedRequest&) {
      return ScriptedResponse::text(js, "application/javascript", status);
    });
  }
  std::string tag(const std::string& name) {
    return "<script crossorigin src=\"" + server.origin() + "/assets/" + name + "\"></script>\n";
  }
  tolvena::Result<std::string> discover() {
    return harness.run(generate_client_id_with(adapter, hosts));
  }
};

TEST_F(DiscoveryTest, TakesTheIdFromTheFirstBundleThatHasOne) {
  page("<html>" + tag("0-a.js") + tag("1-b.js") + tag("2-c.js") + "</html>");
  bundle("0-a.js", "var x=1;");
  bundle("1-b.js", "client_id:\"\",y");  // empty: no match, keep looking
  bundle("2-c.js", "a={client_id:\"first-id\"};b={client_id:\"second-id\"}");
  auto id = discover();
  ASSERT_TRUE(id) << id.error().chain();
  EXPECT_EQ(*id, "first-id");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].path, "/");
  EXPECT_EQ(reqs[3].path, "/assets/2-c.js");
  // Discovery sends neither a user agent nor a client id.
  EXPECT_EQ(reqs[0].header("User-Agent"), std::nullopt);
  EXPECT_EQ(reqs[0].query, "");
}

TEST_F(DiscoveryTest, AFailingBundleEndsDiscovery) {
  page(tag("0-a.js") + tag("1-b.js"));
  bundle("0-a.js", "oops", 500);
  bundle("1-b.js", "client_id:\"never-read\"");
  auto id = discover();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().chain(), "http error: status code 500 Internal Server Error");
  EXPECT_EQ(server.requests("/assets/1-b.js").size(), 0u);
}

TEST_F(DiscoveryTest, PageWithoutBundlesFailsAfterOneRequest) {
  page("<html><script src=\"https://elsewhere.example/assets/x.js\"></script></html>");
  auto id = discover();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().chain(), "client id generation failed");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DiscoveryTest, HomePageFailureIsAnHttpError) {
  server.on("GET", "/", [](const RecordedRequest&) { return ScriptedResponse::json("{}", 503); });
  auto id = discover();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().chain(), "http error: status code 503 Service Unavailable");
}

TEST(BundleUrlsTest, FindsEveryBundleInPageOrder) {
  const std::string origin = "https://a-v2.sndcdn.com";
  const std::string page =
      "<script src=\"https://a-v2.sndcdn.com/assets/0-x.js\"></script><script "
      "src=\"https://a-v2.sndcdn.com/assets/1-y.js\"></script>\n"
      "<script src=\"https://a-v2XsndcdnYcom/assets/evil.js\"></script>\n"  // dots match only dots
      "<script src=\"https://a-v2.sndcdn.com/assets/0-x.js\"></script>\n"   // duplicates kept
      "<script src=\"https://a-v2.sndcdn.com/assets/2-z.json\"></script>\n";
  EXPECT_EQ(bundle_urls(page, origin),
            (std::vector<std::string>{"https://a-v2.sndcdn.com/assets/0-x.js",
                                      "https://a-v2.sndcdn.com/assets/1-y.js",
                                      "https://a-v2.sndcdn.com/assets/0-x.js"}));
}

}  // namespace
}  // namespace trackwire::testing
