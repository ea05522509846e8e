// The auth view model and the playback-state restore, against an HTTPS server
// playing the service and the in-memory secret store.
#include "tolvena/core/viewmodel/auth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

#include "recording_observer.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;

class AuthTest : public ServiceFixture {};

// Every command returns at once; the store's work follows in order.
TEST_F(AuthTest, SaveLoadAndClear) {
  auto vm = core->auth_view_model();
  auto seen = std::make_shared<RecordingObserver<AuthState>>();
  vm->subscribe(seen);
  ASSERT_TRUE(wait_until([&] { return seen->last().loaded; }));
  EXPECT_EQ(seen->last(), AuthState{.loaded = true});
  auto after = [&](AuthCmd cmd) {
    const auto before = seen->count();
    vm->dispatch(std::move(cmd));
    EXPECT_TRUE(seen->wait_for(before + 1));
    return seen->last();
  };

  auto state = after(auth_cmd::saveToken{
      {"2-abc", "2030-01-01T00:00:00+02:00", {{"a", "1", std::nullopt, "/", std::nullopt}}}});
  EXPECT_TRUE(state.authed);
  EXPECT_EQ(state.tokenExpiresRfc3339, "2030-01-01T00:00:00+02:00");  // as given
  EXPECT_EQ(credentials().load_cookies().size(), 1u);
  state = after(auth_cmd::saveToken{{"2-def", "not a date", {}}});
  EXPECT_EQ(state.tokenExpiresRfc3339, "not a date");
  EXPECT_TRUE(credentials().load_cookies().empty());  // an empty list removes them
  // The core follows the latest save: the next request carries its token.
  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  auto client = run(*core, core->api());
  ASSERT_TRUE(client) << client.error().chain();
  ASSERT_TRUE(run(*core, (*client)->get_me_info()));
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), "OAuth 2-def");

  // A new view model reads what the store holds.
  auto loaded = [&] {
    auto fresh = core->auth_view_model();
    EXPECT_TRUE(wait_until([&] { return fresh->snapshot().loaded; }));
    return fresh->snapshot();
  };
  EXPECT_TRUE(loaded().authed);
  EXPECT_EQ(loaded().tokenExpiresRfc3339,
            std::nullopt);  // nothing stored for an unparseable expiry
  after(auth_cmd::saveToken{{"2-def", "2030-01-01T00:00:00+02:00", {}}});
  EXPECT_EQ(loaded().tokenExpiresRfc3339, "2029-12-31T22:00:00+00:00");

  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  const auto before = seen->count();
  vm->dispatch(auth_cmd::refreshMe{});
  ASSERT_TRUE(seen->wait_for(before + 1));
  ASSERT_TRUE(seen->last().me.has_value());
  EXPECT_EQ(seen->last().me->username, samples::me(7).at("username").as_string());

  EXPECT_EQ(after(auth_cmd::clearToken{}), AuthState{.loaded = true});  // me cleared at once
  EXPECT_EQ(credentials().load_token(), std::nullopt);
}

TEST_F(AuthTest, RefreshMeWhileSignedOutDoesNothing) {
  auto vm = core->auth_view_model();
  auto seen = std::make_shared<RecordingObserver<AuthState>>();
  vm->subscribe(seen);
  ASSERT_TRUE(wait_until([&] { return seen->last().loaded; }));
  const auto before = seen->count();
  LogCapture log;
  vm->dispatch(auth_cmd::refreshMe{});
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(seen->count(), before);
  EXPECT_TRUE(log.starting_with("auth:").empty());
}

// The window asks for the state while a sign-in is saved: a keyring that
// prompts must not hold that up.
TEST_F(AuthTest, ASnapshotDoesNotWaitForTheKeychain) {
  auto vm = core->auth_view_model();
  auto seen = std::make_shared<RecordingObserver<AuthState>>();
  vm->subscribe(seen);
  ASSERT_TRUE(wait_until([&] { return vm->snapshot().loaded; }));  // the store held nothing
  InMemoryKeychain::hold(true);
  auto saving = std::async(std::launch::async, [vm] {
    vm->dispatch(auth_cmd::saveToken{{"2-abc", std::nullopt, {}}});
  });
  // The command itself does not wait for the keychain either.
  const bool returned = saving.wait_for(10s) == std::future_status::ready;
  ASSERT_TRUE(wait_until([] { return InMemoryKeychain::waiting() == 1; }));
  auto snapshot = std::async(std::launch::async, [vm] { return vm->snapshot(); });
  const bool answered = snapshot.wait_for(10s) == std::future_status::ready;
  InMemoryKeychain::hold(false);
  saving.get();
  ASSERT_TRUE(returned) << "a command waited for the keychain";
  ASSERT_TRUE(answered) << "a snapshot waited for the keychain";
  EXPECT_FALSE(snapshot.get().authed);  // the save had not finished
  ASSERT_TRUE(wait_until([&] { return vm->snapshot().authed; }));
}

// At exit the shell waits for the saves asked for, in order, but a keyring
// prompt nobody answers does not hold up quitting.
TEST_F(AuthTest, SettleWaitsForWritesButNotForeverOnAPrompt) {
  std::vector<int> order;
  for (int i = 0; i < 50; ++i) core->write_files([&order, i] { order.push_back(i); });
  ASSERT_TRUE(core->settle(10s));
  ASSERT_EQ(order.size(), 50u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

  auto vm = core->auth_view_model();
  InMemoryKeychain::hold(true);
  vm->dispatch(auth_cmd::saveToken{{"2-abc", std::nullopt, {}}});
  ASSERT_TRUE(wait_until([] { return InMemoryKeychain::waiting() == 1; }));
  EXPECT_FALSE(core->settle(200ms));
  InMemoryKeychain::hold(false);
  EXPECT_TRUE(core->settle(10s));
  EXPECT_EQ(credentials().load_token(), "2-abc");
}

// The client takes the credentials the sheet captured, not what the store
// gives back: a keyring that drops writes still leaves this run signed in,
// and signing out takes the token out of use even so.
TEST_F(AuthTest, ACapturedSignInWorksWhenTheStoreDropsIt) {
  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  auto vm = core->auth_view_model();
  ASSERT_TRUE(wait_until([&] { return vm->snapshot().loaded; }));
  InMemoryKeychain::set_broken(true);
  vm->dispatch(auth_cmd::saveToken{{"2-abc", std::nullopt, {}}});
  ASSERT_TRUE(wait_until([&] { return vm->snapshot().authed; }));
  auto client = run(*core, core->api());
  ASSERT_TRUE(client) << client.error().chain();
  ASSERT_TRUE(run(*core, (*client)->get_me_info()));
  EXPECT_EQ(server.requests("/me").back().header("Authorization"), "OAuth 2-abc");

  vm->dispatch(auth_cmd::clearToken{});
  ASSERT_TRUE(wait_until([&] { return !vm->snapshot().authed; }));
  ASSERT_TRUE(wait_until([&] {
    auto after = run(*core, core->api());
    return !after && after.error().kind() == ErrorKind::signed_out;
  }));
}

TEST_F(AuthTest, AnExpiredTokenLoadsSignedOut) {
  sign_in();
  credentials().save_expiry(std::chrono::system_clock::now() - 1s);
  auto vm = core->auth_view_model();
  ASSERT_TRUE(wait_until([&] { return vm->snapshot().loaded; }));
  EXPECT_FALSE(vm->snapshot().authed);
  EXPECT_EQ(credentials().load_token(), std::nullopt);
}

}  // namespace
}  // namespace tolvena::testing
