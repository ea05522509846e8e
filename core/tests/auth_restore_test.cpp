// The auth view model and the playback-state restore, against an HTTPS server
// playing the service and the in-memory secret store.
#include <gtest/gtest.h>

#include <future>

#include "recording_observer.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/playback_restore.hpp"
#include "tolvena/core/viewmodel/auth.hpp"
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
  // The token, an expiry string, and a list of one cookie named a with value 1 and path /.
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

  // reload reads back what was stored. The unparseable expiry stored nothing, so no expiry comes
  // back.
  vm->dispatch(auth_cmd::reload{});
  EXPECT_EQ(seen->last().tokenExpiresRfc3339,
            std::nullopt);  // nothing stored for an unparseable expiry
  vm->dispatch(auth_cmd::saveToken{"2-def", "2030-01-01T00:00:00+02:00", {}});
  vm->dispatch(auth_cmd::reload{});
  // A stored expiry comes back in UTC: midnight at +02:00 is 22:00 the day before at +00:00.
  EXPECT_EQ(seen->last().tokenExpiresRfc3339, "2029-12-31T22:00:00+00:00");

  server.on("GET", "/me",
            [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  // refreshMe answers on another thread, so the test waits for one delivery more than it had
  // counted.
  const auto before = seen->count();
  vm->dispatch(auth_cmd::refreshMe{});
  ASSERT_TRUE(seen->wait_for(before + 1));
  ASSERT_TRUE(seen->last().me.has_value());
  EXPECT_EQ(seen->last().me->username, samples::me(7).at("username").as_string());

  vm->dispatch(auth_cmd::clearToken{});
  EXPECT_EQ(seen->last(), AuthState{});  // me cleared in the same delivery
  EXPECT_EQ(auth::load_token(), std::nullopt);
}

// Signed out, refreshMe sends no request and delivers nothing beyond the state sent on subscribe.
TEST_F(AuthTest, RefreshMeWhileSignedOutDoesNothing) {
  auto vm = core->auth_view_model();
  auto seen = std::make_shared<RecordingObserver<AuthState>>();
  vm->subscribe(seen);
  LogCapture log;
  vm->dispatch(auth_cmd::refreshMe{});
  // The fixed sleep gives a request or a delivery that should not happen the time to show up.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(seen->count(), 1u);
  EXPECT_TRUE(log.starting_with("auth:").empty());
}

// The window asks for the state while a sign-in is saved: a keyring that
// prompts must not hold that up.
TEST_F(AuthTest, ASnapshotDoesNotWaitForTheKeychain) {
  auto vm = core->auth_view_model();
  // Holding the keychain parks the save inside it; the wait below makes sure exactly one caller is
  // parked before the snapshot is asked for.
  InMemoryKeychain::hold(true);
  auto saving = std::async(std::launch::async, [vm] {
    vm->dispatch(auth_cmd::saveToken{"2-abc", std::nullopt, {}});
  });
  ASSERT_TRUE(wait_until([] { return InMemoryKeychain::waiting() == 1; }));
  auto snapshot = std::async(std::launch::async, [vm] { return vm->snapshot(); });
  const bool answered = snapshot.wait_for(10s) == std::future_status::ready;
  // The keychain is released before the save is joined, so the saving thread cannot stay blocked
  // even when the snapshot timed out.
  InMemoryKeychain::hold(false);
  saving.get();
  ASSERT_TRUE(answered) << "a snapshot waited for the keychain";
  EXPECT_FALSE(snapshot.get().authed);  // the save had not finished
  EXPECT_TRUE(vm->snapshot().authed);
}

TEST_F(AuthTest, AnExpiredTokenLoadsSignedOut) {
  sign_in();
  // The expiry is moved into the past after signing in, so the view model made next finds the
  // token already expired.
  auth::save_expiry(std::chrono::system_clock::now() - 1s);
  auto vm = core->auth_view_model();
  EXPECT_FALSE(vm->snapshot().authed);
  EXPECT_EQ(auth::load_token(), std::nullopt);
}

// By these rows, the queue keeps the saved ids that are still available, in saved order and
// without repeats. The current entry is the saved track id's position in the new queue; if that id
// is gone, the saved index is used when it falls inside the new queue; otherwise there is none.
// The position is carried over unchanged.
TEST(RebuildQueueTest, ChoosesTheCurrentEntryByIdThenByIndex) {
  auto tracks = [](std::vector<std::uint64_t> ids) {
    std::map<std::uint64_t, Track> m;
    for (auto id : ids) m[id] = Track{.id = id, .title = "t" + std::to_string(id)};
    return m;
  };
  struct Row {
    std::vector<std::uint64_t> saved;
    std::vector<std::uint64_t> available;
    std::optional<std::uint64_t> index;
    std::optional<std::uint64_t> track_id;
    std::vector<std::uint64_t> queue;
    std::optional<std::uint32_t> current;
  };
  // In the fourth row, id 2 is gone and index 1 points at 3 in the new queue. In the last row,
  // index 2 lies past the end of the two-entry queue.
  const Row rows[] = {
      {{1, 2, 3}, {1, 2, 3}, std::nullopt, std::nullopt, {1, 2, 3}, std::nullopt},
      {{1, 2, 3}, {1, 2, 3}, 0, 3, {1, 2, 3}, 2},                // the id wins
      {{1, 2, 3, 4}, {1, 2, 3}, 5, 4, {1, 2, 3}, std::nullopt},  // id gone, index out of range
      {{1, 2, 3, 4}, {1, 3, 4}, 1, 2, {1, 3, 4}, 1},             // id gone: the index
      {{7, 8, 7}, {7, 8}, 2, 8, {7, 8}, 1},  // duplicates keep the first position
      {{7, 8, 7}, {7, 8}, 2, std::nullopt, {7, 8}, std::nullopt},
  };
  for (const auto& row : rows) {
    auto restored = rebuild_queue(row.saved, tracks(row.available), row.index, row.track_id, 45000);
    ASSERT_TRUE(restored);
    std::vector<std::uint64_t> queue;
    for (const auto& t : restored->tracks) queue.push_back(t.id);
    EXPECT_EQ(queue, row.queue);
    EXPECT_EQ(restored->currentIndex, row.current);
    EXPECT_EQ(restored->posMs, 45000u);
  }
  // When no saved id is available, the result is no queue at all rather than an empty one.
  EXPECT_EQ(rebuild_queue({1, 2}, tracks({3}), 0, 1, 0), std::nullopt);
}

class RestoreTest : public ServiceFixture {
 protected:
  // on_restored runs on a core thread, so both the callback and the test read the list under the
  // mutex.
  class Catcher : public PlaybackRestoreObserver {
   public:
    void on_restored(const RestoredPlaybackState& state) override {
      std::lock_guard lock(mutex);
      restored.push_back(state);
    }
    std::mutex mutex;
    std::vector<RestoredPlaybackState> restored;
  };
  std::shared_ptr<Catcher> catcher = std::make_shared<Catcher>();
};

TEST_F(RestoreTest, RebuildsTheSavedQueueFromTheService) {
  sign_in();
  // The service answers in a different order than the saved queue; the restored queue follows the
  // saved order.
  server.on("GET", "/tracks", [](const RecordedRequest&) {
    return ScriptedResponse::json(tracks_array({303, 101}));
  });
  core->save_playback_state({101, 202, 303}, 1, 202, 45000);
  core->restore_playback_state(catcher);
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard lock(catcher->mutex);
    return !catcher->restored.empty();
  }));
  const auto r = catcher->restored.at(0);
  ASSERT_EQ(r.tracks.size(), 2u);
  EXPECT_EQ(r.tracks[0].id, 101u);
  EXPECT_EQ(r.tracks[1].id, 303u);
  EXPECT_EQ(r.currentIndex, 1u);  // 202 is gone; index 1 is still in range
  EXPECT_EQ(r.posMs, 45000u);
}

// Each of these runs logs why it stops, and the observer is never called: signed out, every track
// gone, a failed track fetch, and an empty saved queue.
TEST_F(RestoreTest, NothingToRestoreNeverCallsTheObserver) {
  LogCapture log;
  core->save_playback_state({101}, 0, 101, 0);
  core->restore_playback_state(catcher);  // signed out
  ASSERT_TRUE(
      wait_until([&] { return log.count("restore: not authed, skipping queue rehydrate") == 1; }));

  sign_in();
  server.on("GET", "/tracks", [](const RecordedRequest&) { return ScriptedResponse::json("[]"); });
  core->restore_playback_state(catcher);
  ASSERT_TRUE(wait_until([&] { return log.count("restore: queue tracks all gone") == 1; }));

  server.on("GET", "/tracks",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 500); });
  core->restore_playback_state(catcher);
  ASSERT_TRUE(wait_until([&] {
    // The error names the chunk of ids requested, here the single id 101.
    return log.starting_with("restore: get_tracks_by_id: get_tracks chunk 101..101").size() == 1;
  }));

  core->save_playback_state({}, std::nullopt, std::nullopt, 0);
  core->restore_playback_state(catcher);
  // An empty queue logs nothing to wait for, so a fixed sleep gives any wrong call time to arrive.
  std::this_thread::sleep_for(100ms);
  std::lock_guard lock(catcher->mutex);
  EXPECT_TRUE(catcher->restored.empty());
}

}  // namespace
}  // namespace tolvena::testing
