// Click to first sound, and the gap of an automatic advance with the next
// track fetched and resolved ahead against one without.
//
// Click to first sound: from `play_track_id` to the GStreamer backend's
// pipeline playing (its sink has taken the first buffer), against the same
// steps done directly: the track and stream-address requests by curl, then a
// fresh `playbin` (as `gst-launch-1.0 playbin` makes) to playing on the
// resolved address. Both sides play into a synchronising fakesink, so no
// sound card decides the figure. The stand-in serves its media over plain
// HTTP: GStreamer does not take the stand-in's certificate authority.
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <boost/json/parse.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ratio_reporter.hpp"
#include "service_session.hpp"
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
    if (state != nullptr || error != nullptr) {
      std::lock_guard lock(mutex_);
      if (state != nullptr) {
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

 private:
  std::shared_ptr<PlayerEventSink> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool playing_ = false;
  bool failed_ = false;
  steady_clock::time_point playing_at_;
};

struct Fixture {
  ServiceSession session{{"--http", "media"}};
  std::shared_ptr<platform::GStreamerBackend> backend =
      platform::GStreamerBackend::create({.audio_sink = kSink});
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

void BM_DirectFloor(benchmark::State& state) {
  auto& f = fixture();
  gst_init(nullptr, nullptr);
  bench::HttpsClient curl(f.session.ca_file());
  auto resolve = [&]() -> std::optional<std::string> {
    const auto track = curl.get(f.track_url, f.session.auth_headers());
    if (track.status != 200) return std::nullopt;
    const auto record = boost::json::parse(track.body);
    const auto& first = record.at("media").at("transcodings").at(0);
    const auto stream = curl.get(
        std::string(first.at("url").as_string()) + "?client_id=" + f.session.client_id() +
            "&track_authorization=" + std::string(record.at("track_authorization").as_string()),
        f.session.auth_headers());
    if (stream.status != 200) return std::nullopt;
    return std::string(boost::json::parse(stream.body).at("url").as_string());
  };
  if (auto warm = resolve()) play_directly(*warm);  // opens the connection, loads the plugins
  for (auto _ : state) {
    std::this_thread::sleep_for(200ms);  // the same pause as the application's starts
    const auto t0 = steady_clock::now();
    const auto url = resolve();
    if (!url || !play_directly(*url)) {
      state.SkipWithError("the direct path did not play");
      break;
    }
    state.SetIterationTime(duration<double>(steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_DirectFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"click to first sound (play_track_id to the pipeline playing) per the direct path "
        "(curl's two requests, then a fresh playbin to playing)",
        "BM_ClickToFirstSound", "BM_DirectFloor", 1.2},
       {"the gap of an automatic advance, next track prefetched, per the same start without",
        "BM_AdvanceAfterPrefetch", "BM_ClickToFirstSound"}});
}
