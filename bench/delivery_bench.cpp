// Delivering a state that holds 10,000 tracks must not copy a track: the state
// shares its list. Compares a full delivery (copy under the lock, observer call)
// against a deep copy of the same list. And shuffling a queue of 10,000, from
// the command to the published state, against shuffling 10,000 ids.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "ratio_reporter.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/playback/session.hpp"
#include "tolvena/pal/testing/test_platform.hpp"

namespace {

using namespace tolvena;

constexpr int kTracks = 10'000;

std::vector<TrackInfo> make_tracks() {
  std::vector<TrackInfo> tracks;
  tracks.reserve(kTracks);
  for (int i = 0; i < kTracks; ++i) {
    TrackInfo t;
    t.id = static_cast<std::uint64_t>(i) + 1;
    t.title = "A track title of ordinary length #" + std::to_string(i);
    t.artist = "Some Artist Name";
    t.durationMs = 215'000;
    t.durationHuman = duration_human(t.durationMs);
    t.artworkUrl = "https://i1.sndcdn.com/artworks-000123456789-abcdef-large.jpg";
    t.permalinkUrl = "https://soundcloud.com/some-artist/a-track-title-" + std::to_string(i);
    tracks.push_back(std::move(t));
  }
  return tracks;
}

// Counts entries seen, so the delivered state is used.
class Counting : public PlaybackObserver {
 public:
  void on_state(const PlaybackState& s) override { seen += s.queue.order.size(); }
  std::size_t seen = 0;
};

// A session holding 10,000 tracks, its player on the recording backend.
struct Session {
  std::shared_ptr<Core> core = Core::create({});
  std::shared_ptr<testing::RecordingPlayerBackend> backend =
      std::make_shared<testing::RecordingPlayerBackend>();
  std::shared_ptr<PlaybackSession> session = core->playback_session(backend);
  std::shared_ptr<Counting> observer = std::make_shared<Counting>();
  Session() {
    session->dispatch(playback_cmd::setAutoplay{false});
    session->dispatch(playback_cmd::playTracks{make_tracks(), 1});
    session->subscribe(observer);
  }
  ~Session() { backend->attach(nullptr); }
};

void BM_DeliverQueueState(benchmark::State& state) {
  Session s;
  bool all = false;
  for (auto _ : state) {
    all = !all;  // changes, then delivers the whole state
    s.session->dispatch(playback_cmd::setRepeat{all ? Repeat::all : Repeat::off});
  }
  benchmark::DoNotOptimize(s.observer->seen);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeliverQueueState);

// Shuffle on, from the command to the state its observer receives.
void BM_ShuffleQueueOf10000(benchmark::State& state) {
  Session s;
  for (auto _ : state) {
    s.session->dispatch(playback_cmd::setShuffle{true});
    state.PauseTiming();
    s.session->dispatch(playback_cmd::setShuffle{false});
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(s.observer->seen);
}
BENCHMARK(BM_ShuffleQueueOf10000);

void BM_StdShuffle10000Ids(benchmark::State& state) {
  std::vector<std::uint64_t> ids(kTracks);
  std::iota(ids.begin(), ids.end(), 1);
  std::mt19937_64 random{7};
  for (auto _ : state) {
    std::shuffle(ids.begin(), ids.end(), random);
    benchmark::DoNotOptimize(ids.data());
  }
}
BENCHMARK(BM_StdShuffle10000Ids);

void BM_DeepCopyTrackList(benchmark::State& state) {
  const auto tracks = make_tracks();
  for (auto _ : state) {
    auto copy = tracks;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeepCopyTrackList);

}  // namespace

int main(int argc, char** argv) {
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"deliveries of a 10,000-track state per deep copy of its list", "BM_DeepCopyTrackList",
        "BM_DeliverQueueState"},
       {"shuffling a 10,000-track queue, command to published state, per std::shuffle of "
        "10,000 ids",
        "BM_ShuffleQueueOf10000", "BM_StdShuffle10000Ids", 3.0}});
}
