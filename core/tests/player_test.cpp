// The player view model against an HTTPS server playing the service and the
// in-memory platform's recording backend.
#include "tolvena/core/viewmodel/player.hpp"

#include <gtest/gtest.h>

#include "recording_observer.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;

class PlayerTest : public ServiceFixture {
 protected:
  std::shared_ptr<RecordingPlayerBackend> backend = std::make_shared<RecordingPlayerBackend>();
  std::shared_ptr<PlayerViewModel> player;
  std::shared_ptr<RecordingObserver<PlayerState>> seen =
      std::make_shared<RecordingObserver<PlayerState>>();

  void SetUp() override {
    ServiceFixture::SetUp();
    server.on("GET", "/me",
              [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
  }

  void TearDown() override {
    // The backend and the player hold each other for the life of an app; a
    // test ends that by detaching the player.
    backend->attach(nullptr);
    player.reset();
    ServiceFixture::TearDown();
  }

  void create_player() {
    player = core->player_view_model(backend);
    player->subscribe(seen);
  }

  // Track `id` with one progressive transcoding that resolves to a media URL,
  // answering `track_delay` late.
  void serve_track(std::uint64_t id, int resolve_status = 200,
                   std::chrono::milliseconds track_delay = 0ms,
                   std::vector<std::pair<std::string, bool>> transcodings = {
                       {"progressive", false}}) {
    auto wire = track_with(id, server.origin(), transcodings);
    server.on("GET", "/tracks/" + std::to_string(id), [wire, track_delay](const RecordedRequest&) {
      auto answer = ScriptedResponse::json(dump(wire));
      answer.delay = track_delay;
      return answer;
    });
    for (std::size_t n = 0; n < transcodings.size(); ++n) {
      const auto path =
          "/media/" + std::to_string(id) + "/" + std::to_string(n) + "/" + transcodings[n].first;
      server.on("GET", path, [path, resolve_status](const RecordedRequest&) {
        return ScriptedResponse::json("{\"url\":\"https://cdn.example" + path + ".mp3\"}",
                                      resolve_status);
      });
    }
  }

  std::vector<BackendCall> loads() {
    std::vector<BackendCall> out;
    for (auto& c : backend->calls()) {
      if (c.op == "load_and_play" || c.op == "prepare") out.push_back(c);
    }
    return out;
  }
};

TEST_F(PlayerTest, CreationAppliesTheSavedVolumeBeforeAttaching) {
  persistence::Settings settings;
  settings.volume = 7.5;
  core->config_files().save_settings(settings);
  create_player();
  ASSERT_FALSE(backend->calls().empty());
  EXPECT_EQ(backend->calls()[0].op, "set_volume");
  EXPECT_EQ(backend->calls()[0].volume, 1.0);  // clamped
  EXPECT_EQ(seen->last().volume, 1.0);
}

TEST_F(PlayerTest, PlayResolvesAndHandsTheStreamToTheBackend) {
  sign_in();
  serve_track(5);
  create_player();
  player->play_track_id(5);
  ASSERT_TRUE(backend->wait_for_calls(2, 10s));  // set_volume, load_and_play
  const auto load = loads().at(0);
  EXPECT_EQ(load.op, "load_and_play");
  EXPECT_EQ(load.track->id, 5u);
  EXPECT_EQ(load.url, "https://cdn.example/media/5/0/progressive.mp3");
  ASSERT_TRUE(seen->wait_for(4));
  const auto states = seen->states();
  EXPECT_EQ(states[1].current->id, 5u);                       // trackChanged
  EXPECT_EQ(states[2].durMs, states[2].current->durationMs);  // duration
  // The backend's own trackChanged for the same id keeps position and duration.
  backend->report(player_event::position{1200});
  backend->report(player_event::trackChanged{*states[1].current});
  EXPECT_EQ(seen->last().posMs, 1200u);
}

TEST_F(PlayerTest, APrefetchedNextTrackStartsWithoutTheTwoRequests) {
  sign_in();
  serve_track(5);
  serve_track(6);
  create_player();
  const auto requests = [&](std::uint64_t id) {
    return server.requests("/tracks/" + std::to_string(id)).size() +
           server.requests("/media/" + std::to_string(id) + "/0/progressive").size();
  };
  player->prefetch_track_id(6);
  player->prefetch_track_id(6);  // once per track
  for (int i = 0; i < 200 && requests(6) < 2; ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(requests(6), 2u);

  player->advance_to_track_id(6);
  ASSERT_TRUE(backend->wait_for_calls(2, 10s));
  const auto load = loads().at(0);
  EXPECT_EQ(load.track->id, 6u);
  EXPECT_EQ(load.url, "https://cdn.example/media/6/0/progressive.mp3");
  EXPECT_EQ(requests(6), 2u);  // nothing more was asked
  EXPECT_EQ(seen->last().current->id, 6u);

  // Used once: a later start of it asks again, and other tracks never see it.
  player->play_track_id(6);
  ASSERT_TRUE(backend->wait_for_calls(3, 10s));
  EXPECT_EQ(requests(6), 4u);
  player->prefetch_track_id(5);
  for (int i = 0; i < 200 && requests(5) < 2; ++i) std::this_thread::sleep_for(10ms);
  player->play_track_id(6);
  ASSERT_TRUE(backend->wait_for_calls(4, 10s));
  EXPECT_EQ(loads().back().track->id, 6u);
  EXPECT_EQ(requests(6), 6u);
}

TEST_F(PlayerTest, FailuresPublishHumanisedMessages) {
  sign_in();
  serve_track(6, 403);
  serve_track(8, 200, 0ms, {{"ctr-encrypted-hls", false}});
  // Not offered in the listener's country: "BLOCK" and no transcodings.
  auto blocked = track_with(9, server.origin(), {});
  blocked["policy"] = "BLOCK";
  blocked["title"] = "Far Away";
  blocked["user"].as_object()["username"] = "Nobody";
  server.on("GET", "/tracks/9",
            [blocked](const RecordedRequest&) { return ScriptedResponse::json(dump(blocked)); });
  create_player();
  player->play_track_id(5);  // unknown: 404
  ASSERT_TRUE(seen->wait_for(2));
  // The service's 404 decides the wording, though the text says "invalid id".
  EXPECT_EQ(seen->last().error, "Couldn't load the track: SoundCloud doesn't have it any more");
  EXPECT_EQ(seen->last().errorSeq, 1u);
  EXPECT_FALSE(seen->last().failedWhileAdvancing);

  player->advance_to_track_id(8);
  ASSERT_TRUE(seen->wait_for(3));
  const auto drm = seen->last();
  EXPECT_TRUE(
      drm.error->ends_with(": SoundCloud offers it only with DRM, which Tolvena can't play"))
      << *drm.error;
  EXPECT_EQ(drm.current, std::nullopt);  // never changed
  EXPECT_TRUE(drm.failedWhileAdvancing);

  // A blocked track says why in the listener's terms, and asks for no stream.
  player->play_track_id(9);
  ASSERT_TRUE(seen->wait_for(4));
  EXPECT_EQ(seen->last().error,
            "Couldn't play \"Far Away\" by Nobody: not available in your country");
  EXPECT_TRUE(server.requests("/media/9").empty());

  // A resolve failure shows the previous track again, naming the one that failed.
  player->apply_event(player_event::trackChanged{TrackInfo{.id = 99, .title = "Before"}});
  const auto before = seen->count();
  player->play_track_id(6);
  ASSERT_TRUE(seen->wait_for(before + 3));
  const auto failed = seen->last();
  EXPECT_EQ(failed.current->id, 99u);
  EXPECT_TRUE(failed.error->starts_with("Couldn't play \"")) << *failed.error;
  EXPECT_TRUE(failed.error->ends_with(": SoundCloud doesn't allow it")) << *failed.error;
  EXPECT_EQ(failed.errorSeq, 4u);
  EXPECT_TRUE(loads().empty());
}

TEST_F(PlayerTest, SignedOutStartsAskToSignIn) {
  create_player();
  player->play_track_id(1);
  ASSERT_TRUE(seen->wait_for(2));
  EXPECT_EQ(seen->last().error, "Sign in to play tracks");
  EXPECT_FALSE(seen->last().failedWhileAdvancing);
  player->advance_to_track_id(1);
  ASSERT_TRUE(seen->wait_for(3));
  EXPECT_TRUE(seen->last().failedWhileAdvancing);
  EXPECT_EQ(seen->last().errorSeq, 2u);
}

TEST_F(PlayerTest, ASupersededStartNeverReachesTheBackend) {
  sign_in();
  serve_track(1, 200, 600ms);  // the first choice answers late
  serve_track(2);
  create_player();
  ASSERT_TRUE(run(*core, core->api()).value());  // built, so both starts go straight to the service
  player->play_track_id(1);
  ASSERT_TRUE(wait_until([&] { return server.requests("/tracks/1").size() == 1; }));
  player->play_track_id(2);
  ASSERT_TRUE(wait_until([&] { return !loads().empty(); }));
  std::this_thread::sleep_for(900ms);  // long enough for the first start to finish
  ASSERT_EQ(loads().size(), 1u);
  EXPECT_EQ(loads()[0].track->id, 2u);
  EXPECT_EQ(seen->last().current->id, 2u);
}

// The new track shows before its address is known; until then the backend
// still plays the previous item. A seek meanwhile (a desktop widget reading
// the new length) belongs to the new track, and the old item's reports are
// not the new track's.
TEST_F(PlayerTest, WhileTheChosenTrackIsOnItsWayTheOldItemIsNotItsStandIn) {
  sign_in();
  serve_track(1);
  serve_track(2);
  server.on("GET", "/media/2/0/progressive", [](const RecordedRequest&) {
    auto answer = ScriptedResponse::json(R"({"url":"https://cdn.example/two.mp3"})");
    answer.delay = 500ms;
    return answer;
  });
  create_player();
  player->play_track_id(1);
  ASSERT_TRUE(wait_until([&] { return loads().size() == 1; }));
  backend->report(player_event::stateChanged{true});

  player->play_track_id(2);
  ASSERT_TRUE(wait_until([&] { return server.requests("/media/2/0/progressive").size() == 1; }));
  ASSERT_EQ(player->snapshot().current->id, 2u);
  player->dispatch(player_cmd::seek{200'000});
  EXPECT_EQ(player->snapshot().posMs, 200'000u);  // shown where it will start
  // Track 1 ticks on and ends meanwhile.
  const auto eos = player->snapshot().eosSeq;
  backend->report(player_event::position{61'000});
  backend->report(player_event::endOfStream{});
  backend->report(player_event::error{"Forbidden", true});
  EXPECT_EQ(player->snapshot().posMs, 200'000u);
  EXPECT_EQ(player->snapshot().eosSeq, eos) << "the queue would skip the new track";
  EXPECT_EQ(player->snapshot().error, std::nullopt);

  ASSERT_TRUE(wait_until([&] { return loads().size() == 2; }));
  EXPECT_EQ(loads()[1].track->id, 2u);
  EXPECT_EQ(loads()[1].ms, 200'000u);
  for (const auto& c : backend->calls()) EXPECT_NE(c.op, "seek_ms") << "moved the old item";

  // Loaded: seeks and reports are the item's again.
  player->dispatch(player_cmd::seek{5'000});
  EXPECT_EQ(backend->calls().back().op, "seek_ms");
  backend->report(player_event::endOfStream{});
  EXPECT_EQ(player->snapshot().eosSeq, eos + 1);
}

TEST_F(PlayerTest, PrepareHidesNothingAndStartsNothing) {
  sign_in();
  serve_track(5);
  create_player();
  player->prepare_track_id(5, 45000);
  ASSERT_TRUE(wait_until([&] { return !loads().empty(); }));
  const auto states = seen->states();
  ASSERT_GE(states.size(), 4u);  // initial, then track, duration, position (then the backend's own)
  EXPECT_EQ(states[1].current->id, 5u);
  EXPECT_EQ(states[2].durMs, states[1].current->durationMs);
  EXPECT_EQ(states[3].posMs, 45000u);
  EXPECT_EQ(loads()[0].op, "prepare");
  EXPECT_EQ(loads()[0].ms, 45000u);
  for (const auto& c : backend->calls()) EXPECT_NE(c.op, "play");
}

// Signed stream addresses expire: a long pause or a long HLS track meets a
// refused address.
TEST_F(PlayerTest, ARefusedAddressIsResolvedAgainOnceAndPlaysOnFromThePosition) {
  sign_in();
  serve_track(5);
  create_player();
  player->play_track_id(5);
  ASSERT_TRUE(wait_until([&] { return loads().size() == 1; }));
  player->apply_event(player_event::stateChanged{true});
  player->apply_event(player_event::position{40'000});
  const auto errors = player->snapshot().errorSeq;

  player->apply_event(player_event::error{"Forbidden", true});
  ASSERT_TRUE(wait_until([&] { return loads().size() == 2; }));
  const auto again = loads()[1];
  EXPECT_EQ(again.op, "prepare");
  EXPECT_EQ(again.ms, 40'000u);  // from where it stopped
  EXPECT_EQ(again.url, loads()[0].url);
  EXPECT_EQ(server.requests("/tracks/5").size(), 2u);  // resolved afresh
  ASSERT_TRUE(wait_until([&] { return backend->calls().back().op == "play"; }));
  EXPECT_EQ(player->snapshot().errorSeq, errors);  // nothing shown
  EXPECT_EQ(player->snapshot().error, std::nullopt);

  // Refused again before it plays: shown as any failure.
  player->apply_event(player_event::error{"Forbidden", true});
  EXPECT_EQ(player->snapshot().errorSeq, errors + 1);
  EXPECT_TRUE(player->snapshot().error->ends_with(": SoundCloud's media server refused the audio"))
      << *player->snapshot().error;

  // Media that does not play is no address problem: shown at once.
  player->apply_event(player_event::stateChanged{true});
  player->apply_event(player_event::error{"Could not decode", false});
  EXPECT_EQ(player->snapshot().errorSeq, errors + 2);
  EXPECT_EQ(loads().size(), 2u);

  // Where the backend says the item was headed (a seek met the refusal), it
  // goes on, paused when it was paused.
  player->apply_event(player_event::stateChanged{true});
  player->apply_event(player_event::stateChanged{false});
  const auto calls = backend->calls().size();
  player->apply_event(player_event::error{"Forbidden", true, 90'000, false});
  ASSERT_TRUE(wait_until([&] { return loads().size() == 3; }));
  EXPECT_EQ(loads()[2].ms, 90'000u);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(backend->calls().size(), calls + 1) << "paused, it stays paused";
}

TEST_F(PlayerTest, EventsAndCommands) {
  create_player();
  player->apply_event(player_event::volumeChanged{1.7});
  EXPECT_EQ(seen->last().volume, 1.0);
  player->flush_settings();  // saved off this thread otherwise, a moment later
  EXPECT_EQ(core->config_files().load_settings().volume, 1.0);
  player->apply_event(player_event::volumeChanged{-0.2});
  EXPECT_EQ(seen->last().volume, 0.0);
  ASSERT_TRUE(wait_until([&] { return core->config_files().load_settings().volume == 0.0; }));
  player->apply_event(player_event::endOfStream{});
  player->apply_event(player_event::endOfStream{});
  EXPECT_EQ(seen->last().eosSeq, 2u);
  // The backend's own words are for the log; the person reads which track
  // failed and, plainly, that its audio did not play.
  player->apply_event(player_event::trackChanged{TrackInfo{.id = 3, .title = "T", .artist = "A"}});
  player->apply_event(player_event::error{"Internal data stream error."});
  EXPECT_EQ(seen->last().error, "Couldn't play \"T\" by A: the audio could not be played");

  player->dispatch(player_cmd::seek{1500});
  player->dispatch(player_cmd::setVolume{3.0});
  const auto calls = backend->calls();
  EXPECT_EQ(calls[calls.size() - 2].op, "seek_ms");
  EXPECT_EQ(calls[calls.size() - 2].ms, 1500u);
  EXPECT_EQ(calls.back().op, "set_volume");
}

}  // namespace
}  // namespace tolvena::testing
