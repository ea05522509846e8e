// The auth view model and the playback-state restore, against an HTTPS server
// playing the service and the in-memory secret store.
#include "tolvena/core/viewmodel/auth.hpp"

#include <gtest/gtest.h>

#include <future>

#include "recording_observer.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;

class AuthTest : public ServiceFixture {};

TEST_F(AuthTest, SaveReloadAndClear) {
  auto vm = core->auth_view_model();
  auto seen = std::make_shared<RecordingObserver<AuthState>>();
  vm->subscribe(seen);
  EXPECT_EQ(seen->last(), AuthState{});

  LogCapture log;
  vm->dispatch(auth_cmd::saveToken{
      "2-abc", "2030-01-01T00:00:00+02:00", {{"a", "1", std::nullopt, "/", std::nullopt}}});
  EXPECT_TRUE(seen->last().authed);
  EXPECT_EQ(seen->last().tokenExpiresRfc3339, "2030-01-01T00:00:00+02:00");  // as given
  EXPECT_EQ(auth::load_cookies().size(), 1u);
  vm->dispatch(auth_cmd::saveToken{"2-def", "not a date", {}});
  EXPECT_EQ(seen->last().tokenExpiresRfc3339, "not a date");
  EXPECT_TRUE(auth::load_cookies().empty());  // an empty list removes them
  // Each save makes the core follow the credentials.
  ASSERT_TRUE(wait_until(
      [&] { return log.count("core: reload_credentials (pre-login, no live api)") == 2; }));

  vm->dispatch(auth_cmd::reload{});
  EXPECT_EQ(seen->last().tokenExpiresRfc3339,
            std::nullopt);  // nothing stored for an unparseable expiry
  vm->dispatch(auth_cmd::saveToken{"2-def", "2030-01-01T00:00:00+02:00", {}});
  vm->dispatch(auth_cmd::reload{});
  EXPECT_EQ(seen->last().tokenExpiresRfc3339, "2029-12-31T22:00:00+00:00");

  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  const auto before = seen->count();
  vm->dispatch(auth_cmd::refreshMe{});
  ASSERT_TRUE(seen->wait_for(before + 1));
  ASSERT_TRUE(seen->last().me.has_value());
  EXPECT_EQ(seen->last().me->username, samples::me(7).at("username").as_string());

  vm->dispatch(auth_cmd::clearToken{});
  EXPECT_EQ(seen->last(), AuthState{});  // me cleared in the same delivery
  EXPECT_EQ(auth::load_token(), std::nullopt);
}

TEST_F(AuthTest, RefreshMeWhileSignedOutDoesNothing) {
  auto vm = core->auth_view_model();
  auto seen = std::make_shared<RecordingObserver<AuthState>>();
  vm->subscribe(seen);
  LogCapture log;
  vm->dispatch(auth_cmd::refreshMe{});
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(seen->count(), 1u);
  EXPECT_TRUE(log.starting_with("auth:").empty());
}

// The window asks for the state while a sign-in is saved: a keyring that
// prompts must not hold that up.
TEST_F(AuthTest, ASnapshotDoesNotWaitForTheKeychain) {
  auto vm = core->auth_view_model();
  InMemoryKeychain::hold(true);
  auto saving = std::async(std::launch::async, [vm] {
    vm->dispatch(auth_cmd::saveToken{"2-abc", std::nullopt, {}});
  });
  ASSERT_TRUE(wait_until([] { return InMemoryKeychain::waiting() == 1; }));
  auto snapshot = std::async(std::launch::async, [vm] { return vm->snapshot(); });
  const bool answered = snapshot.wait_for(10s) == std::future_status::ready;
  InMemoryKeychain::hold(false);
  saving.get();
  ASSERT_TRUE(answered) << "a snapshot waited for the keychain";
  EXPECT_FALSE(snapshot.get().authed);  // the save had not finished
  EXPECT_TRUE(vm->snapshot().authed);
}

TEST_F(AuthTest, AnExpiredTokenLoadsSignedOut) {
  sign_in();
  auth::save_expiry(std::chrono::system_clock::now() - 1s);
  auto vm = core->auth_view_model();
  EXPECT_FALSE(vm->snapshot().authed);
  EXPECT_EQ(auth::load_token(), std::nullopt);
}

}  // namespace
}  // namespace tolvena::testing
