// Delivering a state that holds 10,000 tracks must not copy a track: the state
// shares its list. Compares a full delivery (copy under the lock, observer call)
// against a deep copy of the same list.
#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/viewmodel/queue.hpp"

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

// Counts tracks seen, so the delivered state is used.
class Counting : public QueueObserver {
 public:
  void on_state(const QueueState& s) override { seen += s.tracks.size(); }
  std::size_t seen = 0;
};

void BM_DeliverQueueState(benchmark::State& state) {
  auto core = Core::create();
  auto queue = core->queue_view_model();
  queue->dispatch(queue_cmd::replace{make_tracks(), 0});
  auto observer = std::make_shared<Counting>();
  queue->subscribe(observer);
  for (auto _ : state) {
    queue->dispatch(queue_cmd::jumpTo{1});  // changes, then delivers the whole state
  }
  benchmark::DoNotOptimize(observer->seen);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeliverQueueState);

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
        "BM_DeliverQueueState"}});
}
