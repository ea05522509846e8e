// Click to first sound, the gap of an automatic advance with the next
// track fetched and resolved ahead against one without, and the advance into
// autoplay's related tracks when the queue runs out against that advance.
//
// Click to first sound: from `play_track_id` to the GStreamer backend's
// pipeline playing (its sink has taken the first buffer), against the same
// steps done directly: the track and stream-address requests by curl, then a
// fresh `playbin` (as `gst-launch-1.0 playbin` makes) to playing on the
// resolved address. Both sides play into a synchronising fakesink, so no
// sound card decides the figure. The stand-in serves its media over HTTPS,
// trusted through its certificate authority as every request is.
//
// Also against mpv: the same two requests, then `mpv` started on the
// resolved address until it starts its audio playback, into its null output
// (which keeps time as a sound card would). Its figure includes starting the
// mpv process, which the in-process playbin floor does not.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <gst/gst.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ratio_reporter.hpp"
#include "service_session.hpp"
#include "tolvena/core/playback/session.hpp"
#include "tolvena/core/viewmodel/player.hpp"
#include "tolvena/platform/gstreamer_backend.hpp"

namespace {

using namespace tolvena;
using namespace std::chrono;
using bench::ServiceSession;

constexpr const char* kSink = "fakesink sync=true";

// Forwards the backend's events to the player and notes when it starts and
// stops playing.
class PlayingWatch : public PlayerEventSink {
 public:
  explicit PlayingWatch(std::shared_ptr<PlayerEventSink> inner) : inner_(std::move(inner)) {}
  void on_event(PlayerEvent event) override {
    const auto* state = std::get_if<player_event::stateChanged>(&event);
    const auto* error = std::get_if<player_event::error>(&event);
    const bool ended = std::holds_alternative<player_event::endOfStream>(event);
    if (state != nullptr || error != nullptr || ended) {
      std::lock_guard lock(mutex_);
      if (ended) {
        ended_at_ = steady_clock::now();
      } else if (state != nullptr) {
        playing_ = state->playing;
        if (playing_) playing_at_ = steady_clock::now();
      } else {
        failed_ = true;
      }
      changed_.notify_all();
    }
    inner_->on_event(std::move(event));
  }
  // Waits until playing is `playing`; nothing on failure or after 10 s.
  std::optional<steady_clock::time_point> wait(bool playing) {
    std::unique_lock lock(mutex_);
    const bool ok =
        changed_.wait_for(lock, seconds(10), [&] { return playing_ == playing || failed_; });
    if (!ok || failed_) return std::nullopt;
    return playing_at_;
  }
  // Waits for an end of stream after `since`; nothing after 10 s.
  std::optional<steady_clock::time_point> wait_end(steady_clock::time_point since) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, seconds(10), [&] { return ended_at_ && *ended_at_ > since; })) {
      return std::nullopt;
    }
    return ended_at_;
  }
  // Waits until playing started after `since`; nothing on failure or after 10 s.
  std::optional<steady_clock::time_point> wait_started(steady_clock::time_point since) {
    std::unique_lock lock(mutex_);
    const bool ok = changed_.wait_for(lock, seconds(10),
                                      [&] { return (playing_ && playing_at_ > since) || failed_; });
    if (!ok || failed_) return std::nullopt;
    return playing_at_;
  }

 private:
  std::shared_ptr<PlayerEventSink> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool playing_ = false;
  bool failed_ = false;
  steady_clock::time_point playing_at_;
  std::optional<steady_clock::time_point> ended_at_;
};

struct Fixture {
  // Media over HTTPS from the stand-in, as the service serves it.
  ServiceSession session{{}};
  std::shared_ptr<platform::GStreamerBackend> backend =
      platform::GStreamerBackend::create({.audio_sink = kSink, .ca_file = session.ca_file()});
  std::shared_ptr<PlayerViewModel> player = session.core()->player_view_model(backend);
  std::shared_ptr<PlayingWatch> watch = std::make_shared<PlayingWatch>(player);
  std::uint64_t track_id = 0;
  std::string track_url;

  Fixture() {
    backend->attach(watch);
    // A track whose first transcoding is progressive: one resolution request.
    track_id = session.admin("GET", "/catalogue")
                   .at("examples")
                   .at("progressive_mp3")
                   .to_number<std::uint64_t>();
    track_url = session.api_url("/tracks/" + std::to_string(track_id));
  }

  // One start to playing; nothing when it failed. `prefetched`: the track
  // was fetched and resolved ahead, as the queue's next is near a track's end.
  std::optional<nanoseconds> play(bool prefetched = false) {
    if (prefetched) player->prefetch_track_id(track_id);
    // Both ways wait the same: two loopback requests take a few ms, and a
    // machine just woken from a pause is slower than a busy one.
    std::this_thread::sleep_for(200ms);
    const auto t0 = steady_clock::now();
    if (prefetched) {
      player->advance_to_track_id(track_id);
    } else {
      player->play_track_id(track_id);
    }
    const auto at = watch->wait(true);
    player->dispatch(player_cmd::stop{});
    if (!at || !watch->wait(false)) return std::nullopt;
    return duration_cast<nanoseconds>(*at - t0);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ClickToFirstSound(benchmark::State& state) {
  auto& f = fixture();
  f.play();  // builds the service client, discovers the client id, opens connections
  for (auto _ : state) {
    auto took = f.play();
    if (!took) {
      state.SkipWithError(f.player->snapshot().error.value_or("the track did not play").c_str());
      break;
    }
    state.SetIterationTime(duration<double>(*took).count());
  }
}
BENCHMARK(BM_ClickToFirstSound)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// The advance at a track's end, its successor prefetched: what is left of
// the gap between one track's end and the next one's first sound.
void BM_AdvanceAfterPrefetch(benchmark::State& state) {
  auto& f = fixture();
  f.play();
  for (auto _ : state) {
    auto took = f.play(true);
    if (!took) {
      state.SkipWithError(f.player->snapshot().error.value_or("the track did not play").c_str());
      break;
    }
    state.SetIterationTime(duration<double>(*took).count());
  }
}
BENCHMARK(BM_AdvanceAfterPrefetch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// Today's advance at a track's end, its successor fetched and resolved
// ahead: the end of stream heard on another thread (as the shell heard it),
// the next track asked for there, until it plays. The reference for the
// advance into autoplay.
void BM_AdvanceAtEndPrefetched(benchmark::State& state) {
  auto& f = fixture();
  f.play();
  const auto next = f.session.admin("GET", "/catalogue")
                        .at("examples")
                        .at("with_related")
                        .to_number<std::uint64_t>();
  for (auto _ : state) {
    const auto t = steady_clock::now();
    f.player->play_track_id(f.track_id);
    if (!f.watch->wait_started(t)) {
      state.SkipWithError("the track did not play");
      break;
    }
    f.player->prefetch_track_id(next);
    std::this_thread::sleep_for(300ms);  // resolved meanwhile
    const auto dur = f.player->snapshot().durMs;
    const auto before_end = steady_clock::now();
    f.player->dispatch(player_cmd::seek{dur > 400 ? dur - 400 : 0});
    const auto end = f.watch->wait_end(before_end);
    if (!end) {
      state.SkipWithError("the track did not end");
      break;
    }
    f.player->advance_to_track_id(next);
    const auto started = f.watch->wait_started(*end);
    f.player->dispatch(player_cmd::stop{});
    f.watch->wait(false);
    if (!started) {
      const auto why = fmt::format("the next track did not play: {}",
                                   f.player->snapshot().error.value_or("no error"));
      state.SkipWithError(why.c_str());
      break;
    }
    state.SetIterationTime(duration<double>(*started - *end).count());
  }
}
BENCHMARK(BM_AdvanceAtEndPrefetched)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(40);

// The backend the session plays on, its events watched on their way to the
// session's player: the advance is timed where the reference times it.
class WatchedBackend : public PlayerBackend {
 public:
  explicit WatchedBackend(std::shared_ptr<PlayerBackend> inner) : inner_(std::move(inner)) {}
  void attach(std::shared_ptr<PlayerEventSink> sink) override {
    watch = sink ? std::make_shared<PlayingWatch>(std::move(sink)) : nullptr;
    inner_->attach(watch);
  }
  void load_and_play(TrackInfo track, std::string url, std::uint64_t start_ms) override {
    inner_->load_and_play(std::move(track), std::move(url), start_ms);
  }
  void prepare(TrackInfo track, std::string url, std::uint64_t pos_ms) override {
    inner_->prepare(std::move(track), std::move(url), pos_ms);
  }
  void play() override { inner_->play(); }
  void pause() override { inner_->pause(); }
  void toggle() override { inner_->toggle(); }
  void stop() override { inner_->stop(); }
  void seek_ms(std::uint64_t ms) override { inner_->seek_ms(ms); }
  void set_volume(double volume) override { inner_->set_volume(volume); }

  std::shared_ptr<PlayingWatch> watch;

 private:
  std::shared_ptr<PlayerBackend> inner_;
};

// Counts the session's queue.
class QueueLength : public PlaybackObserver {
 public:
  void on_state(const PlaybackState& s) override {
    std::lock_guard lock(mutex_);
    length_ = s.queue.order.size();
    changed_.notify_all();
  }
  // Waits until the queue holds more than `n` entries.
  bool wait_over(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(15), [&] { return length_ > n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t length_ = 0;
};

// The queue of one track runs out: its related tracks, asked for and the
// first resolved ahead near its end, go on. Timed from the end of the last
// track to the first related one playing.
// Waits until the playing track's duration is known.
bool wait_duration(const PlaybackSession& session) {
  for (int i = 0; i < 200; ++i) {
    if (session.snapshot().player.durMs > 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

void BM_AdvanceIntoAutoplay(benchmark::State& state) {
  auto& f = fixture();
  auto backend = std::make_shared<WatchedBackend>(
      platform::GStreamerBackend::create({.audio_sink = kSink, .ca_file = f.session.ca_file()}));
  auto session = f.session.core()->playback_session(backend);
  auto queued = std::make_shared<QueueLength>();
  session->subscribe(queued);
  const auto seed = f.session.admin("GET", "/catalogue")
                        .at("examples")
                        .at("with_related")
                        .to_number<std::uint64_t>();
  TrackInfo track{.id = seed};
  for (auto _ : state) {
    const auto t = steady_clock::now();
    session->dispatch(playback_cmd::playTracks{std::vector{track}, seed});
    if (!backend->watch->wait_started(t) || !wait_duration(*session)) {
      state.SkipWithError("the track did not play");
      break;
    }
    // Into the last stretch, where its related tracks are asked for.
    const auto dur = session->snapshot().player.durMs;
    session->control(player_cmd::seek{dur > 20'000 ? dur - 20'000 : 0});
    if (!queued->wait_over(1)) {
      state.SkipWithError("no related tracks were queued");
      break;
    }
    std::this_thread::sleep_for(300ms);  // the first one's address resolved meanwhile
    const auto before_end = steady_clock::now();
    session->control(player_cmd::seek{dur > 400 ? dur - 400 : 0});
    const auto end = backend->watch->wait_end(before_end);
    const auto started = end ? backend->watch->wait_started(*end) : std::nullopt;
    session->control(player_cmd::stop{});
    backend->watch->wait(false);
    if (!started) {
      const auto s = session->snapshot();
      const auto why =
          fmt::format("autoplay did not go on: queue of {}, at {}, playing {}, eos {}, error {}",
                      s.queue.order.size(), s.queue.current.value_or(999), s.player.playing,
                      s.player.eosSeq, s.player.error.value_or("none"));
      state.SkipWithError(why.c_str());
      break;
    }
    state.SetIterationTime(duration<double>(*started - *end).count());
  }
  backend->attach(nullptr);
}
BENCHMARK(BM_AdvanceIntoAutoplay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// A fresh playbin on `uri` to playing; false when it failed.
bool play_directly(const std::string& uri) {
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* sink = gst_parse_bin_from_description(kSink, TRUE, nullptr);
  if (playbin == nullptr || sink == nullptr) return false;
  g_object_set(playbin, "uri", uri.c_str(), "audio-sink", sink, nullptr);
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(playbin);
  bool playing = false;
  for (;;) {
    GstMessage* m = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_STATE_CHANGED | GST_MESSAGE_ERROR));
    if (m == nullptr) break;
    const bool error = GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR;
    if (!error && GST_MESSAGE_SRC(m) == GST_OBJECT(playbin)) {
      GstState now;
      gst_message_parse_state_changed(m, nullptr, &now, nullptr);
      playing = now == GST_STATE_PLAYING;
    }
    gst_message_unref(m);
    if (error || playing) break;
  }
  gst_object_unref(bus);
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return playing;
}

// The track's and its stream address's requests, done directly by curl.
class DirectResolve {
 public:
  explicit DirectResolve(Fixture& f) : f_(f), curl_(f.session.ca_file()) {}
  std::optional<std::string> operator()() {
    const auto track = curl_.get(f_.track_url, f_.session.auth_headers());
    if (track.status != 200) return std::nullopt;
    const auto record = boost::json::parse(track.body);
    const auto& first = record.at("media").at("transcodings").at(0);
    const auto stream = curl_.get(
        std::string(first.at("url").as_string()) + "?client_id=" + f_.session.client_id() +
            "&track_authorization=" + std::string(record.at("track_authorization").as_string()),
        f_.session.auth_headers());
    if (stream.status != 200) return std::nullopt;
    return std::string(boost::json::parse(stream.body).at("url").as_string());
  }

 private:
  Fixture& f_;
  bench::HttpsClient curl_;
};

// Times the two requests and then `play` on the address, as the
// application's starts are timed; false when something failed.
template <class Play>
void time_direct_path(benchmark::State& state, Play play, const char* failure) {
  DirectResolve resolve(fixture());
  if (auto warm = resolve()) play(*warm);  // opens the connection, loads what is loaded once
  for (auto _ : state) {
    std::this_thread::sleep_for(200ms);  // the same pause as the application's starts
    const auto t0 = steady_clock::now();
    const auto url = resolve();
    if (!url || !play(*url)) {
      state.SkipWithError(failure);
      break;
    }
    state.SetIterationTime(duration<double>(steady_clock::now() - t0).count());
  }
}

void BM_DirectFloor(benchmark::State& state) {
  gst_init(nullptr, nullptr);
  time_direct_path(state, play_directly, "the direct path did not play");
}
BENCHMARK(BM_DirectFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// mpv started on `uri` until it says it starts its audio playback; false
// when it ended or failed first, or is not installed.
bool play_with_mpv(const std::string& uri) {
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {"mpv",       "--no-config",       "--no-video",
                                   "--ao=null", "--msg-level=all=v", uri};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "mpv", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return false;
  }
  bool started = false;
  if (FILE* lines = ::fdopen(out[0], "r")) {
    char line[4096];
    while (!started && std::fgets(line, sizeof line, lines) != nullptr) {
      started = std::strstr(line, "starting audio playback") != nullptr;
    }
    ::kill(pid, SIGKILL);
    std::fclose(lines);
  } else {
    ::kill(pid, SIGKILL);
    ::close(out[0]);
  }
  ::waitpid(pid, nullptr, 0);
  return started;
}

void BM_MpvFloor(benchmark::State& state) {
  time_direct_path(state, play_with_mpv, "mpv did not play (is it installed?)");
}
BENCHMARK(BM_MpvFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"click to first sound (play_track_id to the pipeline playing) per the direct path "
        "(curl's two requests, then a fresh playbin to playing)",
        "BM_ClickToFirstSound", "BM_DirectFloor", 1.2},
       {"click to first sound per curl's two requests, then mpv started on the address to its "
        "audio playback",
        "BM_ClickToFirstSound", "BM_MpvFloor", 1.2},
       {"the gap of an automatic advance, next track prefetched, per the same start without",
        "BM_AdvanceAfterPrefetch", "BM_ClickToFirstSound"},
       {"the advance into autoplay (the last track's end to the first related track playing) "
        "per today's prefetched advance at a track's end",
        "BM_AdvanceIntoAutoplay", "BM_AdvanceAtEndPrefetched", 1.2}});
}
