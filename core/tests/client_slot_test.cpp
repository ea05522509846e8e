// The shared service client: built once from the stored credentials, followed
// when they change, and never taking the process down when it cannot be built.
#include <gtest/gtest.h>

#include "service_samples.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/viewmodel/auth.hpp"
#include "tolvena/testing/log_capture.hpp"
#include "tolvena/user_agent.hpp"

namespace tolvena::testing {
namespace {

class ClientSlotTest : public ServiceFixture {
 protected:
  Result<std::shared_ptr<SoundCloud>> api() { return run(*core, core->api()); }
  bool signed_out() {
    auto client = api();
    return !client && client.error().kind() == ErrorKind::signed_out;
  }
};

TEST_F(ClientSlotTest, WithoutTokenThereIsNoClientAndNoRequest) {
  EXPECT_TRUE(signed_out());
  EXPECT_TRUE(server.requests().empty());
}

// A keyring that prompts holds the credential store for as long as the
// person takes: the core's workers go on with everything else meanwhile.
TEST_F(ClientSlotTest, AWaitingCredentialStoreHoldsNoWorker) {
  sign_in();
  InMemoryKeychain::hold(true);
  auto client = start(*core, core->api());
  ASSERT_TRUE(wait_until([] { return InMemoryKeychain::waiting() >= 1; }));
  auto other = start(*core, []() -> asio::awaitable<int> {
    co_return 7;
  }());
  const bool answered = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  InMemoryKeychain::hold(false);
  ASSERT_TRUE(answered) << "the workers waited on the credential store";
  EXPECT_EQ(other.get(), 7);
  auto built = client.get();
  ASSERT_TRUE(built && *built);
}

TEST_F(ClientSlotTest, ConcurrentCallersShareOneClient) {
  sign_in();
  auto a = start(*core, core->api());
  auto b = start(*core, core->api());
  auto first = a.get();
  auto second = b.get();
  ASSERT_TRUE(first && *first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(discoveries(), 1u);
  EXPECT_EQ(api().value(), *first);  // later calls reuse it
  EXPECT_EQ(discoveries(), 1u);
}

TEST_F(ClientSlotTest, FailedConstructionIsReportedAndRetriedNextTime) {
  sign_in();
  LogCapture log;
  server.on("GET", "/", [](const RecordedRequest&) { return ScriptedResponse::json("{}", 500); });
  auto failed = api();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(),
            "constructing trackwire client: http error: status code 500 Internal Server Error");
  auto errors = log.starting_with("core: failed to build SoundCloud client: ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].level, log::Level::err);

  serve_client_id("cid-42");  // back online
  auto built = api();
  ASSERT_TRUE(built && *built);
}

TEST_F(ClientSlotTest, AnExpiredTokenIsClearedBeforeBuilding) {
  sign_in();
  credentials().save_expiry(std::chrono::system_clock::now() - std::chrono::seconds(1));
  EXPECT_TRUE(signed_out());
  EXPECT_EQ(credentials().load_token(), std::nullopt);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientSlotTest, TheClientFollowsTheCredentialsInUse) {
  LogCapture log;
  // Signed out with nothing built: the slot is emptied all the same.
  core->use_credentials(std::nullopt);
  ASSERT_TRUE(
      wait_until([&] { return log.count("core: credentials cleared, client dropped") == 1; }));
  EXPECT_TRUE(signed_out());
  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });

  // Credentials given before any client: the next use builds with them, and
  // the store is not read for them (it holds nothing).
  core->use_credentials(Credentials{.token = "2-first"});
  ASSERT_TRUE(
      wait_until([&] { return log.count("core: credentials in use (no live client yet)") == 1; }));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(credentials().load_token(), std::nullopt);
  auto client = api().value();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(run(*core, client->me_id()));
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), "OAuth 2-first");
  auto old_session = run(*core, client->http());

  // New credentials go into the live client in place.
  core->use_credentials(
      Credentials{.token = "OAuth 2-second",
                  .cookies = {{"sc_session", "s", std::nullopt, "/", std::nullopt}}});
  ASSERT_TRUE(
      wait_until([&] { return log.count("core: credentials in use on the live client") == 1; }));
  EXPECT_EQ(api().value(), client);
  ASSERT_TRUE(run(*core, client->me_id()));  // the cached id was for the old token
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), "OAuth 2-second");  // bare
  EXPECT_NE(run(*core, client->http()), old_session);

  // Signing out drops the client; a task that still holds it finishes with
  // it, and sends no token any more.
  core->use_credentials(std::nullopt);
  ASSERT_TRUE(
      wait_until([&] { return log.count("core: credentials cleared, client dropped") == 2; }));
  EXPECT_TRUE(signed_out());
  auto id = run(*core, client->client_id());
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "cid-42");
  static_cast<void>(run(*core, client->get_me_info()));
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), std::nullopt);
}

// Sign-ins and sign-outs asked for in a burst end in the last one's state,
// whichever of their tasks runs first.
TEST_F(ClientSlotTest, TheLastCredentialsAskedForWin) {
  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  for (int round = 0; round < 20; ++round) {
    core->use_credentials(Credentials{.token = "2-a"});
    core->use_credentials(std::nullopt);
    core->use_credentials(Credentials{.token = "2-b"});
  }
  core->use_credentials(std::nullopt);
  core->use_credentials(Credentials{.token = "2-last"});
  auto sends_last = [&] {
    auto client = api();
    if (!client) return false;
    static_cast<void>(run(*core, (*client)->get_me_info()));
    return server.requests("/me").back().header("Authorization") == "OAuth 2-last";
  };
  ASSERT_TRUE(wait_until(sends_last));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing older lands after
  EXPECT_TRUE(sends_last());
}

TEST_F(ClientSlotTest, OneDiscoveryServesEveryCallAndAFailedOneKeepsTheKnownId) {
  sign_in();
  auto client = api().value();
  ASSERT_EQ(discoveries(), 1u);
  // The discovery made while building serves the browser calls as well.
  EXPECT_EQ(run(*core, client->client_id()).value(), "cid-42");
  EXPECT_EQ(discoveries(), 1u);
  // It sent the browser session's user agent.
  EXPECT_EQ(server.requests("/").at(0).header("User-Agent"), kBrowserUserAgent);
  EXPECT_EQ(server.requests("/assets/app-1.js").at(0).header("User-Agent"), kBrowserUserAgent);

  server.on("GET", "/assets/app-1.js",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 503); });
  auto failed = run(*core, client->refresh_client_id());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(),
            "generate_client_id: http error: status code 503 Service Unavailable");
  EXPECT_EQ(run(*core, client->client_id()).value(), "cid-42");  // still usable

  serve_client_id("cid-99");
  EXPECT_EQ(run(*core, client->refresh_client_id()).value(), "cid-99");
  const auto before = server.requests().size();
  EXPECT_EQ(run(*core, client->client_id()).value(), "cid-99");
  EXPECT_EQ(server.requests().size(), before);  // cached: no request
}

TEST(SetCookieTextTest, ReplaysCapturedCookiesAsSetCookieTexts) {
  struct Row {
    CookieRecord cookie;
    const char* text;
  };
  const Row rows[] = {
      {{"a", "1", std::nullopt, std::nullopt, std::nullopt}, "a=1"},
      {{"oauth_token", "2-x", ".soundcloud.com", "/", 1924992000},
       "oauth_token=2-x; Domain=.soundcloud.com; Path=/; Expires=Wed, 01 Jan 2031 00:00:00 GMT"},
      {{"b", "2", std::nullopt, "/", -86400}, "b=2; Path=/; Expires=Wed, 31 Dec 1969 00:00:00 GMT"},
      {{"c", "3", std::nullopt, std::nullopt, INT64_MAX},
       "c=3"},  // beyond any date: a session cookie
      {{"d", "4", std::nullopt, std::nullopt, INT64_MIN}, "d=4"},
  };
  for (const auto& row : rows) EXPECT_EQ(set_cookie_text(row.cookie), row.text);
}

// At start the store is read once: what the sign-in state was read from is
// what the client is built with, even when the store stops answering after.
TEST_F(ClientSlotTest, TheStoreIsReadOnceForTheSignInStateAndTheClient) {
  credentials().save(Credentials{
      .token = "2-stored", .cookies = {{"sc_session", "s", std::nullopt, "/", std::nullopt}}});
  auto auth = core->auth_view_model();
  ASSERT_TRUE(wait_until([&] { return auth->snapshot().loaded; }));
  EXPECT_TRUE(auth->snapshot().authed);
  InMemoryKeychain::set_broken(true);  // a read now would find nothing
  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  auto client = api();
  InMemoryKeychain::set_broken(false);
  ASSERT_TRUE(client) << client.error().chain();
  ASSERT_TRUE(run(*core, (*client)->me_id()));
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), "OAuth 2-stored");
}

}  // namespace
}  // namespace tolvena::testing
