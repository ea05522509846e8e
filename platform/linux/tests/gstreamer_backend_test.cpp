// The GStreamer backend against real pipelines: clips served over HTTP on
// loopback, played into a real-time fakesink.
#include "tolvena/platform/gstreamer_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "media_server.hpp"
#include "recorders.hpp"
#include "tolvena/pal/factories.hpp"
#include "trackwire/testing/https_test_server.hpp"

namespace tolvena::platform::testing {
namespace {

// Every backend here plays in real time into nothing, as on a machine
// without sound.
constexpr const char* kSink = "fakesink sync=true";

// The backend as the program makes it.
std::shared_ptr<PlayerBackend> make_backend() {
  Environment env;
  env.audio_sink = kSink;
  return make_player_backend(env);
}

template <class E>
bool is(const PlayerEvent& event) {
  return std::holds_alternative<E>(event);
}

template <class E>
std::vector<E> only(const std::vector<PlayerEvent>& events) {
  std::vector<E> out;
  for (const auto& e : events) {
    if (const auto* v = std::get_if<E>(&e)) out.push_back(*v);
  }
  return out;
}

// Index of the first event that is an E and satisfies `pred`; npos when none.
template <class E>
std::size_t first(
    const std::vector<PlayerEvent>& events,
    const std::function<bool(const E&)>& pred = [](const E&) { return true; },
    std::size_t from = 0) {
  for (std::size_t i = from; i < events.size(); ++i) {
    if (const auto* v = std::get_if<E>(&events[i]); v && pred(*v)) return i;
  }
  return std::string::npos;
}

TrackInfo track(std::uint64_t id) {
  TrackInfo t;
  t.id = id;
  t.title = "Track " + std::to_string(id);
  t.artist = "Artist";
  return t;
}

class GStreamerBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { backend->attach(events); }

  // Plays `path` until the backend reports playing and a first position.
  void start_playing(const std::string& path) {
    backend->load_and_play(track(1), server.url(path), 0);
    ASSERT_TRUE(events->wait_for([](const auto& es) {
      return first<player_event::stateChanged>(es, [](auto& s) { return s.playing; }) !=
                 std::string::npos &&
             first<player_event::position>(es) != std::string::npos;
    }));
  }

  MediaServer server{media_dir()};
  std::shared_ptr<PlayerBackend> backend = make_backend();
  std::shared_ptr<EventRecorder> events = std::make_shared<EventRecorder>();
};

class PlaysToEndTest : public GStreamerBackendTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(PlaysToEndTest, ReportsStateTicksDurationAndEndInOrder) {
  backend->load_and_play(track(7), server.url(GetParam()), 0);
  ASSERT_TRUE(events->wait_for(
      [](const auto& es) {
        const auto eos = first<player_event::endOfStream>(es);
        return eos != std::string::npos &&
               first<player_event::stateChanged>(
                   es, [](auto& s) { return !s.playing; }, eos) != std::string::npos;
      },
      20s))
      << "no end of stream followed by a pause";
  const auto es = events->values();

  ASSERT_TRUE(is<player_event::trackChanged>(es.front()));
  EXPECT_EQ(std::get<player_event::trackChanged>(es.front()).track, track(7));
  EXPECT_TRUE(only<player_event::error>(es).empty());

  const auto playing = first<player_event::stateChanged>(es);
  ASSERT_NE(playing, std::string::npos);
  EXPECT_TRUE(std::get<player_event::stateChanged>(es[playing]).playing);
  const auto eos = first<player_event::endOfStream>(es);
  EXPECT_EQ(only<player_event::endOfStream>(es).size(), 1u);
  const auto stopped = first<player_event::stateChanged>(es, [](auto& s) { return !s.playing; });
  EXPECT_GT(stopped, eos) << "the playing flag drops only at the end";

  // Four ticks a second while playing: a 3 s clip gives about a dozen, all
  // between "playing" and the end, never going backwards.
  std::vector<std::uint64_t> positions;
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (const auto* p = std::get_if<player_event::position>(&es[i])) {
      EXPECT_GT(i, playing);
      EXPECT_LT(i, eos);
      positions.push_back(p->posMs);
    }
  }
  EXPECT_GE(positions.size(), 6u);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_LE(positions.back(), 3300u);

  const auto durations = only<player_event::duration>(es);
  ASSERT_FALSE(durations.empty());
  EXPECT_NEAR(static_cast<double>(durations.back().durMs), 3000.0, 250.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlaysToEndTest, ::testing::Values("short.mp3", "hls/index.m3u8"),
                         [](const auto& param_info) {
                           return std::string(param_info.param) == "short.mp3" ? "ProgressiveMp3"
                                                                               : "AacHls";
                         });

// Media over HTTPS trusts what every other request trusts: the system's
// authorities and the extra file's. Each case runs in a process of its own,
// so each sets the process's trust afresh.
struct HttpsCase {
  const char* name;
  const char* path;
  bool trusted;
};

void PrintTo(const HttpsCase& c, std::ostream* os) {
  *os << c.name;
}

class HttpsMediaTest : public ::testing::TestWithParam<HttpsCase> {};

TEST_P(HttpsMediaTest, PlaysOnlyFromAServerTheAuthoritiesVouchFor) {
  using trackwire::testing::HttpsTestServer;
  using trackwire::testing::RecordedRequest;
  using trackwire::testing::ScriptedResponse;
  HttpsTestServer server;
  // Every clip file, the playlist's segments too, as the media host serves them.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(media_dir())) {
    if (!entry.is_regular_file()) continue;
    const auto relative = std::filesystem::relative(entry.path(), media_dir()).string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    server.on("GET", "/" + relative, [body](const RecordedRequest&) {
      return ScriptedResponse::text(body, "application/octet-stream");
    });
  }
  // Untrusted: an authority of its own that vouches for nothing here.
  HttpsTestServer stranger;
  const auto ca = GetParam().trusted ? server.ca_file() : stranger.ca_file();
  auto backend = GStreamerBackend::create({.audio_sink = kSink, .ca_file = ca.string()});
  auto events = std::make_shared<EventRecorder>();
  backend->attach(events);
  backend->load_and_play(track(3), server.origin() + "/" + GetParam().path, 0);
  if (GetParam().trusted) {
    EXPECT_TRUE(events->wait_for(
        [](const auto& es) { return first<player_event::endOfStream>(es) != std::string::npos; },
        20s));
    EXPECT_TRUE(only<player_event::error>(events->values()).empty());
  } else {
    ASSERT_TRUE(events->wait_for_any(is<player_event::error>));
    const auto errors = only<player_event::error>(events->values());
    EXPECT_FALSE(errors.front().mediaRefused) << "a refused certificate is no refused address";
    for (const auto& s : only<player_event::stateChanged>(events->values())) {
      EXPECT_FALSE(s.playing);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Trust, HttpsMediaTest,
                         ::testing::Values(HttpsCase{"ProgressiveTrusted", "short.mp3", true},
                                           HttpsCase{"HlsTrusted", "hls/index.m3u8", true},
                                           HttpsCase{"ProgressiveUntrusted", "short.mp3", false}),
                         [](const auto& param_info) { return param_info.param.name; });

// A queue moves on the moment a track ends: the next item, loaded from the
// end-of-stream report itself, says it plays like any other.
TEST_F(GStreamerBackendTest, AnItemLoadedAsTheLastOneEndsReportsPlaying) {
  class AdvanceAtEnd final : public PlayerEventSink {
   public:
    AdvanceAtEnd(std::shared_ptr<EventRecorder> events, std::function<void()> advance)
        : events_(std::move(events)), advance_(std::move(advance)) {}
    void on_event(PlayerEvent event) override {
      const bool ended = std::holds_alternative<player_event::endOfStream>(event);
      events_->on_event(std::move(event));
      if (ended) advance_();
    }

   private:
    std::shared_ptr<EventRecorder> events_;
    std::function<void()> advance_;
  };
  const auto next = server.url("long.mp3");
  backend->attach(std::make_shared<AdvanceAtEnd>(
      events, [this, next] { backend->load_and_play(track(8), next, 0); }));
  backend->load_and_play(track(7), server.url("short.mp3"), 0);
  ASSERT_TRUE(events->wait_for(
      [](const auto& es) {
        const auto second =
            first<player_event::trackChanged>(es, [](auto& t) { return t.track.id == 8; });
        return second != std::string::npos &&
               first<player_event::stateChanged>(
                   es, [](auto& s) { return s.playing; }, second) != std::string::npos;
      },
      20s))
      << "the item after the end never said it plays";
}

TEST_F(GStreamerBackendTest, PrepareStaysPausedAtThePosition) {
  backend->prepare(track(3), server.url("long.mp3"), 30'000);
  ASSERT_TRUE(events->wait_for_any(is<player_event::position>));
  std::this_thread::sleep_for(1s);  // time in which a playing item would tick
  const auto es = events->values();
  EXPECT_TRUE(is<player_event::trackChanged>(es.front()));
  const auto positions = only<player_event::position>(es);
  ASSERT_EQ(positions.size(), 1u) << "a paused item does not tick";
  EXPECT_NEAR(static_cast<double>(positions[0].posMs), 30'000.0, 30.0);
  EXPECT_TRUE(only<player_event::stateChanged>(es).empty());
  ASSERT_FALSE(only<player_event::duration>(es).empty());
  EXPECT_NEAR(static_cast<double>(only<player_event::duration>(es).back().durMs), 40'000.0, 300.0);
}

// Started at a position (a seek asked while its address was on its way): it
// plays from there, and is reported playing once, with no pause on the way.
TEST_F(GStreamerBackendTest, StartsPlayingFromAPosition) {
  backend->load_and_play(track(3), server.url("long.mp3"), 30'000);
  ASSERT_TRUE(events->wait_for(
      [](const auto& es) { return only<player_event::position>(es).size() >= 3; }));
  const auto es = events->values();
  for (const auto& p : only<player_event::position>(es)) EXPECT_GE(p.posMs + 30, 30'000u);
  const auto states = only<player_event::stateChanged>(es);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_TRUE(states[0].playing);
}

TEST_F(GStreamerBackendTest, SeeksLandWhereAsked) {
  start_playing("long.mp3");
  // The first position after a seek, reported where it landed.
  const auto landed_after = [&](std::uint64_t target) -> std::optional<std::uint64_t> {
    const auto before = events->values().size();
    backend->seek_ms(target);
    const bool reported = events->wait_for([&](const auto& es) {
      return first<player_event::position>(
                 es, [](auto&) { return true; }, before) != std::string::npos;
    });
    if (!reported) return std::nullopt;
    const auto es = events->values();
    return std::get<player_event::position>(es[first<player_event::position>(
                                                es, [](auto&) { return true; }, before)])
        .posMs;
  };
  // Paused, the report is exact: nothing plays on before it is read.
  backend->pause();
  ASSERT_TRUE(events->wait_for([](const auto& es) {
    const auto states = only<player_event::stateChanged>(es);
    return !states.empty() && !states.back().playing;
  }));
  for (std::uint64_t target : {20'000ULL, 0ULL, 35'250ULL}) {
    const auto landed = landed_after(target);
    ASSERT_TRUE(landed) << target;
    EXPECT_NEAR(static_cast<double>(*landed), static_cast<double>(target), 30.0) << target;
  }
  // Playing, audio goes on while the report travels: it lands at the target
  // or a little after it, never before.
  backend->toggle();
  const auto landed = landed_after(10'000);
  ASSERT_TRUE(landed);
  EXPECT_GE(*landed + 30, 10'000u);
  EXPECT_LE(*landed, 10'000u + 1'000u);
}

TEST_F(GStreamerBackendTest, PauseAndToggleFollowThePipeline) {
  start_playing("long.mp3");
  auto flags_of = [](const std::vector<PlayerEvent>& es) {
    std::vector<bool> flags;
    for (const auto& s : only<player_event::stateChanged>(es)) flags.push_back(s.playing);
    return flags;
  };
  auto flag_count_reaches = [&](std::size_t n) {
    return events->wait_for([&](const auto& es) { return flags_of(es).size() >= n; });
  };
  backend->pause();
  ASSERT_TRUE(flag_count_reaches(2));
  backend->toggle();
  ASSERT_TRUE(flag_count_reaches(3));
  backend->toggle();
  ASSERT_TRUE(flag_count_reaches(4));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(flags_of(events->values()), (std::vector<bool>{true, false, true, false}));

  // Paused: the position stands still.
  std::this_thread::sleep_for(600ms);
  const auto count = only<player_event::position>(events->values()).size();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(only<player_event::position>(events->values()).size(), count);
}

TEST_F(GStreamerBackendTest, NotFoundStreamGivesAnError) {
  LogCapture gst_logs({"GStreamer::souphttpsrc"});
  backend->load_and_play(track(9), server.url("missing.mp3"), 0);
  ASSERT_TRUE(events->wait_for_any(is<player_event::error>));
  std::this_thread::sleep_for(300ms);
  const auto es = events->values();
  EXPECT_TRUE(is<player_event::trackChanged>(es.front()));
  const auto errors = only<player_event::error>(es);
  ASSERT_EQ(errors.size(), 1u) << "one failure, one error event";
  EXPECT_FALSE(errors[0].message.empty());
  EXPECT_TRUE(errors[0].mediaRefused) << "an address the server does not know";
  EXPECT_TRUE(only<player_event::endOfStream>(es).empty());
  for (const auto& s : only<player_event::stateChanged>(es)) EXPECT_FALSE(s.playing);
  // GStreamer's own account of it reaches our log under its category.
  const auto records = gst_logs.records();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const LogRecord& r) {
    return r.level == log::Level::warn && r.message.find("Not Found") != std::string::npos;
  }));
}

TEST_F(GStreamerBackendTest, UnusableUrlsLeaveTheCurrentItemPlaying) {
  LogCapture logs({"tolvena_platform_linux::player"});
  start_playing("long.mp3");
  backend->load_and_play(track(2), "not a url", 0);
  backend->prepare(track(4), "::", 10);
  const auto es = events->values();
  const auto bad = first<player_event::trackChanged>(es, [](auto& t) { return t.track.id == 2; });
  ASSERT_NE(bad, std::string::npos);
  ASSERT_LT(bad + 1, es.size());
  EXPECT_EQ(es[bad + 1], PlayerEvent(player_event::error{"invalid stream URL: not a url"}));
  // Only `trackChanged` for the unusable prepare (position ticks may follow it).
  const auto prepared =
      first<player_event::trackChanged>(es, [](auto& t) { return t.track.id == 4; });
  ASSERT_NE(prepared, std::string::npos);
  EXPECT_EQ(only<player_event::error>(es).size(), 1u);
  EXPECT_TRUE(logs.contains(log::Level::warn, "GStreamerBackend::prepare: invalid url ::"));

  // The item loaded before keeps playing.
  const auto ticks = only<player_event::position>(es).size();
  ASSERT_TRUE(events->wait_for(
      [&](const auto& now) { return only<player_event::position>(now).size() >= ticks + 3; }));
  EXPECT_EQ(only<player_event::error>(events->values()).size(), 1u);
}

TEST_F(GStreamerBackendTest, NewLoadReplacesTheItemWithoutTraceOfTheOld) {
  backend->load_and_play(track(1), server.url("short.mp3"), 0);
  backend->load_and_play(track(2), server.url("long.mp3"), 0);
  ASSERT_TRUE(events->wait_for_any(is<player_event::duration>));
  // Past the end of the short clip, where the old item would have ended.
  ASSERT_TRUE(events->wait_for([](const auto& now) {
    const auto positions = only<player_event::position>(now);
    return !positions.empty() && positions.back().posMs > 3'500u;
  }));
  const auto es = events->values();
  for (const auto& d : only<player_event::duration>(es)) EXPECT_GT(d.durMs, 30'000u);
  EXPECT_TRUE(only<player_event::endOfStream>(es).empty());
}

TEST_F(GStreamerBackendTest, StopReportsNotPlayingAndSilencesTheItem) {
  backend->stop();  // nothing loaded: still reported
  EXPECT_EQ(events->values(), (std::vector<PlayerEvent>{player_event::stateChanged{false}}));
  start_playing("short.mp3");
  backend->stop();
  const auto count = events->values().size();
  EXPECT_EQ(events->values().back(), PlayerEvent(player_event::stateChanged{false}));
  std::this_thread::sleep_for(3500ms);  // the clip would have ended by now
  EXPECT_EQ(events->values().size(), count);
  backend->play();  // nothing to resume after a stop
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(events->values().size(), count);
}

TEST_F(GStreamerBackendTest, VolumeIsClampedAndReportedAsApplied) {
  struct Row {
    double asked;
    double applied;
  };
  const Row rows[] = {{0.3, 0.3},
                      {1.5, 1.0},
                      {-0.2, 0.0},
                      {0.75, 0.75},
                      {std::numeric_limits<double>::quiet_NaN(), 0.75}};
  for (const auto& row : rows) {
    backend->set_volume(row.asked);
    EXPECT_EQ(events->values().back(), PlayerEvent(player_event::volumeChanged{row.applied}))
        << row.asked;
  }
}

TEST_F(GStreamerBackendTest, EventsGoOnlyToTheLatestSink) {
  auto unattached = make_backend();
  unattached->set_volume(0.5);  // no sink: dropped, not replayed
  auto later = std::make_shared<EventRecorder>();
  unattached->attach(later);
  EXPECT_TRUE(later->values().empty());

  auto second = std::make_shared<EventRecorder>();
  backend->attach(second);
  backend->set_volume(0.5);
  EXPECT_TRUE(events->values().empty());
  EXPECT_EQ(second->values().size(), 1u);
}

TEST_F(GStreamerBackendTest, BackendGoneWhilePlayingDeliversNothingMore) {
  start_playing("short.mp3");
  backend.reset();
  const auto count = events->values().size();
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(events->values().size(), count);
}

}  // namespace
}  // namespace tolvena::platform::testing
