// Start latency: `play_track_id` to the backend's `load_and_play` (the
// recording backend notes the time of each call), against the floor of the two
// requests a start needs, the track and then its transcoding, made by curl over
// one kept-alive connection.
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include "ratio_reporter.hpp"
#include "service_session.hpp"
#include "tolvena/core/viewmodel/player.hpp"
#include "tolvena/pal/testing/test_platform.hpp"

namespace {

using namespace tolvena;
using namespace std::chrono;
using bench::ServiceSession;

struct Fixture {
  ServiceSession session{{}};
  std::shared_ptr<testing::RecordingPlayerBackend> backend =
      std::make_shared<testing::RecordingPlayerBackend>();
  std::shared_ptr<PlayerViewModel> player = session.core()->player_view_model(backend);
  std::uint64_t track_id = 0;
  std::string track_url;        // what the request layer asks for
  std::string transcoding_url;  // what the browser session asks for then

  Fixture() {
    // A track whose first transcoding is progressive: one resolution request.
    track_id = session.admin("GET", "/catalogue")
                   .at("examples")
                   .at("progressive_mp3")
                   .to_number<std::uint64_t>();
    track_url = session.api_url("/tracks/" + std::to_string(track_id));
    bench::HttpsClient curl(session.ca_file());
    const auto track = boost::json::parse(curl.get(track_url, session.auth_headers()).body);
    const auto& first = track.at("media").at("transcodings").at(0);
    transcoding_url =
        std::string(first.at("url").as_string()) + "?client_id=" + session.client_id() +
        "&track_authorization=" + std::string(track.at("track_authorization").as_string());
  }

  // One start, from the call to the backend's load; nothing when it failed.
  std::optional<nanoseconds> start() {
    const auto before = backend->calls().size();
    const auto t0 = steady_clock::now();
    player->play_track_id(track_id);
    if (!backend->wait_for_calls(before + 1, seconds(10))) return std::nullopt;
    const auto calls = backend->calls();
    for (auto i = before; i < calls.size(); ++i) {
      if (calls[i].op == "load_and_play") return duration_cast<nanoseconds>(calls[i].at - t0);
    }
    return std::nullopt;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_StartLatency(benchmark::State& state) {
  auto& f = fixture();
  f.start();  // builds the service client, discovers the client id, opens connections
  for (auto _ : state) {
    auto took = f.start();
    if (!took) {
      state.SkipWithError(f.player->snapshot().error.value_or("no load_and_play").c_str());
      break;
    }
    state.SetIterationTime(duration<double>(*took).count());
  }
}
BENCHMARK(BM_StartLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_StartCurlFloor(benchmark::State& state) {
  auto& f = fixture();
  bench::HttpsClient curl(f.session.ca_file());
  curl.get(f.track_url, f.session.auth_headers());  // opens the connection
  for (auto _ : state) {
    const auto t0 = steady_clock::now();
    const auto track = curl.get(f.track_url, f.session.auth_headers());
    const auto stream = curl.get(f.transcoding_url, f.session.auth_headers());
    state.SetIterationTime(duration<double>(steady_clock::now() - t0).count());
    if (track.status != 200 || stream.status != 200) state.SkipWithError("a request failed");
  }
  state.counters["connections"] = static_cast<double>(curl.connections_opened());
}
BENCHMARK(BM_StartCurlFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"start latency (play_track_id to load_and_play) per curl floor of its two requests",
        "BM_StartLatency", "BM_StartCurlFloor", 1.2}});
}
