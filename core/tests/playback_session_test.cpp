// The playback session against an HTTPS server playing the service and the
// in-memory platform's recording backend: what plays next, on a track's
// end, a failure, the person's Next and Previous, repeat, autoplay, and the
// queue kept across a restart.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "recording_observer.hpp"
#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/playback/saved_queue.hpp"
#include "tolvena/core/playback/session.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;
namespace cmd = playback_cmd;

TrackInfo info(std::uint64_t id, bool drm = false) {
  return TrackInfo{.id = id, .title = fmt::format("t{}", id), .drmProtected = drm};
}

TrackList list(std::initializer_list<TrackInfo> tracks) {
  return std::vector<TrackInfo>(tracks);
}

class PlaybackSessionTest : public ServiceFixture {
 protected:
  std::shared_ptr<RecordingPlayerBackend> backend = std::make_shared<RecordingPlayerBackend>();
  std::shared_ptr<PlaybackSession> session;
  std::shared_ptr<RecordingObserver<PlaybackState>> seen =
      std::make_shared<RecordingObserver<PlaybackState>>();

  void SetUp() override {
    ServiceFixture::SetUp();
    server.on("GET", "/me",
              [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
    sign_in();
  }

  void TearDown() override {
    backend->attach(nullptr);  // ends the player and backend holding each other
    session.reset();
    ServiceFixture::TearDown();
  }

  void create(std::chrono::milliseconds save_interval = PlaybackSession::kSaveInterval) {
    session = PlaybackSession::create(core, backend, save_interval);
    session->subscribe(seen);
  }

  // Track `id` with one progressive transcoding; a resolution answering
  // `resolve_status`.
  void serve_track(std::uint64_t id, int resolve_status = 200) {
    auto wire = track_with(id, server.origin(), {{"progressive", false}});
    server.on("GET", "/tracks/" + std::to_string(id),
              [wire](const RecordedRequest&) { return ScriptedResponse::json(dump(wire)); });
    const auto path = "/media/" + std::to_string(id) + "/0/progressive";
    server.on("GET", path, [path, resolve_status](const RecordedRequest&) {
      return ScriptedResponse::json("{\"url\":\"https://cdn.example" + path + ".mp3\"}",
                                    resolve_status);
    });
  }

  void serve_related(std::uint64_t id, std::vector<boost::json::object> tracks) {
    boost::json::array collection(tracks.begin(), tracks.end());
    const auto body = dump(boost::json::object{{"collection", collection},
                                               {"query_urn", "soundcloud:similarsounds:ab"},
                                               {"variant", "sim_sounds_v3"}});
    server.on("GET", "/tracks/" + std::to_string(id) + "/related",
              [body](const RecordedRequest&) { return ScriptedResponse::json(body); });
  }

  std::size_t requests(const std::string& path) { return server.requests(path).size(); }

  // The ids the backend was asked to load, in order.
  std::vector<std::uint64_t> loaded() {
    std::vector<std::uint64_t> out;
    for (const auto& c : backend->calls()) {
      if ((c.op == "load_and_play" || c.op == "prepare") && c.track) out.push_back(c.track->id);
    }
    return out;
  }

  bool loads_reach(std::size_t n) {
    return wait_until([&] { return loaded().size() >= n; });
  }

  // The ids of the queue in play order, and the current one.
  std::vector<std::uint64_t> queue_ids() {
    const auto s = session->snapshot();
    std::vector<std::uint64_t> out;
    for (auto key : s.queue.order) out.push_back(s.queue.entries[key].id);
    return out;
  }
  std::uint64_t current_id() {
    const auto s = session->snapshot();
    if (!s.queue.current) return 0;
    return s.queue.entries[s.queue.order[*s.queue.current]].id;
  }

  // The track the backend holds ends by itself.
  void end_track() {
    backend->report(player_event::stateChanged{true});
    backend->report(player_event::endOfStream{});
  }
};

TEST_F(PlaybackSessionTest, TheQueueLeadsAndThePlayerFollowsPastWhatCannotPlay) {
  for (auto id : {1, 3, 4}) serve_track(id);
  create();
  session->dispatch(cmd::setAutoplay{false});
  session->dispatch(cmd::playTracks{list({info(4), info(1), info(2, true), info(3)}), 1});
  ASSERT_TRUE(loads_reach(1));
  EXPECT_EQ(loaded(), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(current_id(), 1u);
  EXPECT_TRUE(session->snapshot().hasNext);
  EXPECT_TRUE(session->snapshot().hasPrevious);

  end_track();  // the DRM-only track is skipped
  ASSERT_TRUE(loads_reach(2));
  EXPECT_EQ(loaded().back(), 3u);
  EXPECT_EQ(current_id(), 3u);
  EXPECT_FALSE(session->snapshot().hasNext);

  end_track();  // the end: nothing more, no error
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(loaded().size(), 2u);
  EXPECT_EQ(session->snapshot().player.errorSeq, 0u);

  session->dispatch(cmd::previous{});
  ASSERT_TRUE(loads_reach(3));
  EXPECT_EQ(loaded().back(), 1u);
  session->dispatch(cmd::playEntry{session->snapshot().queue.order[0]});
  ASSERT_TRUE(loads_reach(4));
  EXPECT_EQ(loaded().back(), 4u);
}

TEST_F(PlaybackSessionTest, FailuresMoveOnAndAQueueThatFailsThroughStops) {
  for (auto id : {1, 2, 3}) serve_track(id, 403);  // no stream resolves
  serve_track(4);
  create();
  session->dispatch(cmd::setAutoplay{false});
  session->dispatch(cmd::playTracks{list({info(4), info(1), info(2), info(3)}), 4});
  ASSERT_TRUE(loads_reach(1));
  end_track();  // 1, 2 and 3 fail in turn while advancing
  ASSERT_TRUE(wait_until([&] { return requests("/media/3/0/progressive") == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(loaded(), (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(current_id(), 3u);

  // A track the person chose that fails is shown, and the queue stays on it.
  const auto errors = session->snapshot().player.errorSeq;
  session->dispatch(cmd::playEntry{session->snapshot().queue.order[1]});
  ASSERT_TRUE(wait_until([&] { return session->snapshot().player.errorSeq > errors; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(current_id(), 1u);
  EXPECT_EQ(requests("/media/2/0/progressive"), 1u) << "a failed choice moved on";

  // Repeating everything, a queue whose tracks all fail goes round once and stops.
  session->dispatch(cmd::setRepeat{Repeat::all});
  session->dispatch(cmd::playEntry{session->snapshot().queue.order[0]});  // 4 plays
  ASSERT_TRUE(loads_reach(2));
  serve_track(4, 403);  // and now nothing resolves at all
  const auto before = requests("/media/1/0/progressive");
  end_track();
  ASSERT_TRUE(wait_until([&] { return requests("/media/4/0/progressive") == 2; }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(requests("/media/1/0/progressive"), before + 2) << "once round, then it stops";
}

TEST_F(PlaybackSessionTest, RepeatOneStartsTheTrackAgainAndRepeatAllWraps) {
  for (auto id : {1, 2}) serve_track(id);
  create();
  session->dispatch(cmd::playTracks{list({info(1), info(2)}), 2});
  ASSERT_TRUE(loads_reach(1));
  session->dispatch(cmd::setRepeat{Repeat::one});
  const auto before = backend->calls().size();
  end_track();
  ASSERT_TRUE(backend->wait_for_calls(before + 2, 5s));
  const auto calls = backend->calls();
  EXPECT_EQ(calls[before].op, "seek_ms");
  EXPECT_EQ(calls[before].ms, 0u);
  EXPECT_EQ(calls[before + 1].op, "play");
  EXPECT_EQ(loaded().size(), 1u) << "the same track, not a new load";

  session->dispatch(cmd::setRepeat{Repeat::all});
  end_track();
  ASSERT_TRUE(loads_reach(2));
  EXPECT_EQ(loaded().back(), 1u);
  EXPECT_EQ(session->snapshot().repeat, Repeat::all);
}

TEST_F(PlaybackSessionTest, AutoplayGoesOnWithRelatedTracksAndGivesUpQuietly) {
  for (auto id : {1, 2, 3, 9, 10}) serve_track(id);
  auto drm = track_with(8, server.origin(), {{"ctr-encrypted-hls", false}});
  // Tracks already queued and tracks that cannot play are left out.
  serve_related(2, {track_with(1, server.origin(), {{"progressive", false}}), drm,
                    track_with(9, server.origin(), {{"progressive", false}}),
                    track_with(10, server.origin(), {{"progressive", false}})});
  serve_related(10, {});
  serve_related(3, {});
  create();
  session->dispatch(cmd::playTracks{list({info(1), info(2)}), 2});
  ASSERT_TRUE(loads_reach(1));
  end_track();
  ASSERT_TRUE(loads_reach(2));
  EXPECT_EQ(loaded().back(), 9u);
  EXPECT_EQ(queue_ids(), (std::vector<std::uint64_t>{1, 2, 9, 10}));
  EXPECT_EQ(session->snapshot().queue.autoplayFrom, 2u);

  end_track();  // 10 is queued already
  ASSERT_TRUE(loads_reach(3));
  end_track();  // nothing related to 10: playback ends, quietly
  ASSERT_TRUE(wait_until([&] { return requests("/tracks/10/related") == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(loaded().size(), 3u);
  EXPECT_EQ(session->snapshot().player.errorSeq, 0u);
  EXPECT_FALSE(session->snapshot().hasNext);

  // No asking again for the same track; a second empty answer in a row
  // stops autoplay for this queue.
  session->dispatch(cmd::addToQueue{list({info(3)})});
  session->dispatch(cmd::next{});
  ASSERT_TRUE(loads_reach(4));
  end_track();
  ASSERT_TRUE(wait_until([&] { return requests("/tracks/3/related") == 1; }));
  session->dispatch(cmd::addToQueue{list({info(2)})});
  session->dispatch(cmd::next{});
  ASSERT_TRUE(loads_reach(5));
  end_track();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(requests("/tracks/2/related"), 1u) << "asked again after autoplay gave up";
  EXPECT_EQ(session->snapshot().player.errorSeq, 0u);
}

TEST_F(PlaybackSessionTest, NearATracksEndTheNextIsResolvedAheadOnce) {
  for (auto id : {1, 2}) serve_track(id);
  create();
  session->dispatch(cmd::playTracks{list({info(1), info(2)}), 1});
  ASSERT_TRUE(loads_reach(1));
  backend->report(player_event::stateChanged{true});
  backend->report(player_event::duration{200'000});
  backend->report(player_event::position{100'000});  // far from the end
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(requests("/tracks/2"), 0u);
  backend->report(player_event::position{175'000});
  backend->report(player_event::position{176'000});
  ASSERT_TRUE(wait_until([&] { return requests("/media/2/0/progressive") == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(requests("/tracks/2"), 1u) << "fetched ahead more than once";
  backend->report(player_event::endOfStream{});
  ASSERT_TRUE(loads_reach(2));
  EXPECT_EQ(requests("/media/2/0/progressive"), 1u) << "resolved again at the advance";

  // The same list again: its first entry has the same key as before, and
  // its end is looked ahead to all the same.
  session->dispatch(cmd::playTracks{list({info(1), info(2)}), 1});
  ASSERT_TRUE(loads_reach(3));
  backend->report(player_event::stateChanged{true});
  backend->report(player_event::duration{200'000});
  backend->report(player_event::position{175'000});
  ASSERT_TRUE(wait_until([&] { return requests("/media/2/0/progressive") == 2; }));
}

TEST_F(PlaybackSessionTest, NearTheLastTracksEndRelatedTracksAreFetchedAndResolvedAhead) {
  for (auto id : {1, 9}) serve_track(id);
  serve_related(1, {track_with(9, server.origin(), {{"progressive", false}})});
  LogCapture log;
  create();
  session->dispatch(cmd::playTracks{list({info(1)}), 1});
  ASSERT_TRUE(loads_reach(1));
  backend->report(player_event::stateChanged{true});
  backend->report(player_event::duration{200'000});
  backend->report(player_event::position{175'000});
  // The related tracks arrive and the first is resolved before the end (the
  // answer taken in, not only asked for).
  ASSERT_TRUE(wait_until([&] { return log.count("prefetch(9) ready") == 1; }));
  EXPECT_EQ(requests("/media/9/0/progressive"), 1u);
  EXPECT_EQ(queue_ids(), (std::vector<std::uint64_t>{1, 9}));
  EXPECT_EQ(loaded().size(), 1u);
  backend->report(player_event::endOfStream{});
  ASSERT_TRUE(loads_reach(2));
  EXPECT_EQ(loaded().back(), 9u);
  EXPECT_EQ(requests("/tracks/1/related"), 1u);
  EXPECT_EQ(requests("/media/9/0/progressive"), 1u) << "resolved again instead of ahead";
}

TEST_F(PlaybackSessionTest, ATrackStartsWithItsWaveformAndCommentsTheNextOnesFetchedAhead) {
  for (auto id : {1, 2, 3}) serve_track(id);
  for (auto id : {1, 2}) {
    server.on("GET", fmt::format("/waves/{}_m.json", id), [id](const RecordedRequest&) {
      return ScriptedResponse::json(
          fmt::format(R"({{"width":2,"height":10,"samples":[{},10]}})", id));
    });
    server.on("GET", fmt::format("/tracks/{}/comments", id), [id](const RecordedRequest&) {
      return ScriptedResponse::json(
          fmt::format(R"({{"collection":[{{"id":{},"body":"b","timestamp":1000,)"
                      R"("user":{{"id":5,"username":"ann"}}}}],"next_href":null}})",
                      id));
    });
  }
  // Track 3's waveform is gone and it has no comments: the plain bar, no error.
  server.on("GET", "/waves/3_m.json",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 404); });
  create();
  session->dispatch(cmd::setAutoplay{false});
  session->dispatch(cmd::playTracks{list({info(1), info(2), info(3)}), 1});
  // Loaded first: the player drops what the backend reports until then.
  ASSERT_TRUE(loads_reach(1));
  ASSERT_TRUE(wait_until([&] {
    const auto m = session->snapshot().moments;
    return m.trackId == 1 && !m.waveform->empty() && m.comments.size() == 1;
  }));
  EXPECT_EQ(session->snapshot().moments.waveform->levels, (std::vector<std::uint8_t>{26, 255}));

  backend->report(player_event::stateChanged{true});
  backend->report(player_event::duration{200'000});
  backend->report(player_event::position{175'000});
  ASSERT_TRUE(wait_until([&] { return requests("/tracks/2/comments") == 1; }));
  end_track();
  ASSERT_TRUE(loads_reach(2));
  ASSERT_TRUE(wait_until([&] { return session->snapshot().moments.comments.size() == 1; }));
  // Fetched ahead (the waveform before the comments were asked for): track 2
  // was shown with its waveform from its first state on.
  for (const auto& s : seen->states()) {
    if (!s.player.current || s.player.current->id != 2) continue;
    EXPECT_EQ(s.moments.trackId, 2u);
    EXPECT_EQ(s.moments.waveform->levels, (std::vector<std::uint8_t>{51, 255}));
  }
  EXPECT_EQ(requests("/waves/2_m.json"), 1u);

  session->dispatch(cmd::next{});
  ASSERT_TRUE(loads_reach(3));
  ASSERT_TRUE(wait_until([&] { return requests("/tracks/3/comments") == 1; }));
  std::this_thread::sleep_for(100ms);
  const auto last = session->snapshot();
  EXPECT_EQ(last.moments.trackId, 3u);
  EXPECT_TRUE(last.moments.waveform->empty());
  EXPECT_TRUE(last.moments.comments.empty());
  EXPECT_EQ(last.player.errorSeq, 0u);

  // Back to a track played a moment ago: its moments are at hand, not fetched again.
  session->dispatch(cmd::previous{});
  ASSERT_TRUE(loads_reach(4));
  ASSERT_TRUE(wait_until([&] { return session->snapshot().moments.trackId == 2; }));
  EXPECT_EQ(session->snapshot().moments.comments.size(), 1u);
  EXPECT_EQ(requests("/waves/2_m.json") + requests("/tracks/2/comments"), 2u);
}

TEST_F(PlaybackSessionTest, ThePersonsSwitchesAreSavedAndTheNextSessionStartsWithThem) {
  create();
  EXPECT_TRUE(session->snapshot().autoplay);
  EXPECT_TRUE(session->snapshot().showComments);
  session->dispatch(cmd::setShowComments{false});
  session->dispatch(cmd::setAutoplay{false});
  EXPECT_FALSE(session->snapshot().showComments);
  const auto files = core->config_files();
  ASSERT_TRUE(wait_until([&] {
    const auto s = files.load_settings();
    return !s.show_comments && !s.autoplay;
  }));

  backend->attach(nullptr);
  session.reset();
  create();
  EXPECT_FALSE(session->snapshot().showComments);
  EXPECT_FALSE(session->snapshot().autoplay);
}

TEST_F(PlaybackSessionTest, TheQueueWithItsShuffleAndRepeatSurvivesARestart) {
  for (auto id : {1, 2, 3, 4, 5, 7}) serve_track(id);
  server.on("GET", "/tracks", [](const RecordedRequest&) {
    return ScriptedResponse::json(tracks_array({1, 2, 3, 4, 5, 7}));
  });
  create(50ms);
  session->dispatch(cmd::playTracks{list({info(1), info(2), info(3), info(4), info(5)}), 3});
  ASSERT_TRUE(loads_reach(1));
  session->dispatch(cmd::setShuffle{true});
  session->dispatch(cmd::playNext{list({info(7)})});
  session->dispatch(cmd::addToQueue{list({info(1)})});  // a track queued twice
  session->dispatch(cmd::setRepeat{Repeat::one});
  backend->report(player_event::position{42'000});
  const auto order = queue_ids();
  EXPECT_EQ(order.size(), 7u);
  EXPECT_EQ(order[0], 3u);
  EXPECT_EQ(order[1], 7u);
  // Saved by itself, a moment later.
  ASSERT_TRUE(wait_until([&] {
    auto s = core->config_files().load();
    return s && s->queue_ids == order && s->pos_ms == 42'000;
  }));
  backend->attach(nullptr);
  session.reset();

  backend = std::make_shared<RecordingPlayerBackend>();
  seen = std::make_shared<RecordingObserver<PlaybackState>>();
  create();
  session->restore();
  ASSERT_TRUE(loads_reach(1));
  EXPECT_EQ(backend->calls().back().op, "prepare");
  EXPECT_EQ(backend->calls().back().ms, 42'000u);
  EXPECT_EQ(queue_ids(), order);
  EXPECT_EQ(current_id(), 3u);
  EXPECT_TRUE(session->snapshot().shuffle);
  EXPECT_EQ(session->snapshot().repeat, Repeat::one);
  session->dispatch(cmd::setShuffle{false});
  EXPECT_EQ(queue_ids(), (std::vector<std::uint64_t>{1, 2, 3, 7, 4, 5, 1}));
}

TEST_F(PlaybackSessionTest, ARestoreLeavesAQueueMadeMeanwhileAndNothingRestoresNothing) {
  LogCapture log;
  core->config_files().save(persistence::State{{101}, 0, 101, 0});
  credentials().clear_token();
  create();
  session->restore();  // signed out
  ASSERT_TRUE(
      wait_until([&] { return log.count("restore: not authed, skipping queue rehydrate") == 1; }));

  sign_in();
  server.on("GET", "/tracks", [](const RecordedRequest&) { return ScriptedResponse::json("[]"); });
  session->restore();
  ASSERT_TRUE(wait_until([&] { return log.count("restore: queue tracks all gone") == 1; }));

  server.on("GET", "/tracks",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 500); });
  session->restore();
  ASSERT_TRUE(wait_until([&] {
    return log.starting_with("restore: get_tracks_by_id: get_tracks chunk 101..101").size() == 1;
  }));

  // The new queue's own save may be what the restore reads: either way it is found.
  server.on("GET", "/tracks", [](const RecordedRequest&) {
    return ScriptedResponse::json(tracks_array({101, 5}));
  });
  serve_track(5);
  session->dispatch(cmd::playTracks{list({info(5)}), 5});
  session->restore();
  ASSERT_TRUE(
      wait_until([&] { return log.count("restore: a queue was made meanwhile; it stays") == 1; }));
  EXPECT_EQ(queue_ids(), (std::vector<std::uint64_t>{5}));
}

TEST(RebuildQueueTest, ChoosesTheCurrentEntryAndKeepsWhatCameBack) {
  auto tracks = [](std::vector<std::uint64_t> ids) {
    std::map<std::uint64_t, Track> m;
    for (auto id : ids) m[id] = Track{.id = id, .title = fmt::format("t{}", id)};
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
  const Row rows[] = {
      {{1, 2, 3}, {1, 2, 3}, std::nullopt, std::nullopt, {1, 2, 3}, std::nullopt},
      {{1, 2, 3}, {1, 2, 3}, 0, 3, {1, 2, 3}, 2},                // the id wins
      {{1, 2, 3, 4}, {1, 2, 3}, 5, 4, {1, 2, 3}, std::nullopt},  // id gone, index out of range
      {{1, 2, 3, 4}, {1, 3, 4}, 1, 2, {1, 3, 4}, std::nullopt},  // the entry itself is gone
      {{1, 2, 3, 4}, {1, 3, 4}, 2, 9, {1, 3, 4}, 1},             // id unknown: the index's entry
      // A track queued twice comes back twice, the saved entry current.
      {{7, 8, 7}, {7, 8}, 2, 7, {7, 8, 7}, 2},
      {{7, 8, 7}, {7, 8}, 1, 7, {7, 8, 7}, 0},
  };
  for (const auto& row : rows) {
    persistence::State saved{row.saved, row.index, row.track_id, 45000};
    auto rebuilt = rebuild_queue(saved, tracks(row.available));
    ASSERT_TRUE(rebuilt);
    std::vector<std::uint64_t> queue;
    for (const auto& t : rebuilt->entries) queue.push_back(t.id);
    EXPECT_EQ(queue, row.queue);
    EXPECT_EQ(rebuilt->current, row.current);
  }
  EXPECT_EQ(rebuild_queue(persistence::State{{1, 2}, 0, 1, 0}, tracks({3})), std::nullopt);

  // Shuffle and autoplay's part follow the entries that came back.
  persistence::State shuffled{{5, 6, 7, 8}, 0, 5, 0, std::vector<std::uint64_t>{1, 3, 0, 2},
                              "all",        3};
  auto rebuilt = rebuild_queue(shuffled, tracks({5, 7, 8}));
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(rebuilt->shuffled);
  EXPECT_EQ(rebuilt->unshuffled, (std::vector<std::uint32_t>{2, 0, 1}));
  EXPECT_EQ(rebuilt->autoplayFrom, 2u);
  EXPECT_EQ(rebuilt->repeat, Repeat::all);
}

}  // namespace
}  // namespace tolvena::testing
