// A volume drag: 100 changes in one second through the player view model into
// the real GStreamer backend, which reports each change on the caller's
// thread. Measures the longest time the backend's event delivery spent in the
// view model (the stall of the thread that reports audio events) and counts
// the settings writes that reached the disk, against one synchronous
// settings write as the old path made for every change.
#include <benchmark/benchmark.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "ratio_reporter.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/persistence/volume_writer.hpp"
#include "tolvena/core/viewmodel/player.hpp"
#include "tolvena/platform/gstreamer_backend.hpp"

namespace {

using namespace tolvena;
using Clock = std::chrono::steady_clock;

constexpr int kChanges = 100;
constexpr auto kDrag = std::chrono::seconds(1);

// A private config folder for the run, so the benchmark never touches the
// user's settings.
const persistence::Store& config_files() {
  static const persistence::Store files = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvena-volume-XXXXXX");
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    const auto dir = std::filesystem::path(made) / "tolvena";
    std::filesystem::create_directories(dir);
    return persistence::Store(dir);
  }();
  return files;
}

// Forwards the backend's events to the view model and keeps the longest
// time one delivery took.
class TimingSink : public PlayerEventSink {
 public:
  explicit TimingSink(std::shared_ptr<PlayerEventSink> inner) : inner_(std::move(inner)) {}
  void on_event(PlayerEvent event) override {
    const auto start = Clock::now();
    inner_->on_event(std::move(event));
    const auto took = Clock::now() - start;
    std::lock_guard lock(mutex_);
    longest_ = std::max(longest_, took);
  }
  Clock::duration take_longest() {
    std::lock_guard lock(mutex_);
    return std::exchange(longest_, Clock::duration::zero());
  }

 private:
  std::shared_ptr<PlayerEventSink> inner_;
  std::mutex mutex_;
  Clock::duration longest_{};
};

// Counts settings.json replacing itself (each durable write renames a
// sibling over it), as the disk sees it.
class SettingsWrites {
 public:
  SettingsWrites() : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, config_files().dir()->c_str(), IN_MOVED_TO);
  }
  ~SettingsWrites() { close(fd_); }
  std::size_t drain() {
    std::size_t n = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const auto got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return n;
      for (char* p = buffer; p < buffer + got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && std::string_view(e->name) == "settings.json") ++n;
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

 private:
  int fd_;
};

void BM_VolumeDrag(benchmark::State& state) {
  Environment env;
  env.config_dir = config_files().dir();
  auto core = Core::create(env);
  auto backend = platform::GStreamerBackend::create({.audio_sink = "fakesink sync=true"});
  auto player = PlayerViewModel::create(core, backend);
  auto timing = std::make_shared<TimingSink>(player);
  backend->attach(timing);
  SettingsWrites writes;
  timing->take_longest();
  writes.drain();

  std::size_t total_writes = 0;
  double last = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kChanges; ++i) {
      last = 0.2 + 0.6 * i / (kChanges - 1.0);
      player->dispatch(player_cmd::setVolume{last});
      std::this_thread::sleep_until(start + kDrag * (i + 1) / kChanges);
    }
    state.SetIterationTime(std::chrono::duration<double>(timing->take_longest()).count());
    // The last value reaches the disk once the drag has rested.
    std::this_thread::sleep_for(4 * persistence::VolumeWriter::kDelay);
    total_writes += writes.drain();
    if (std::abs(config_files().load_settings().volume - last) > 1e-9) {
      state.SkipWithError("the last volume of the drag is not the one on disk");
      break;
    }
  }
  state.counters["changes_per_drag"] = kChanges;
  state.counters["writes_per_drag"] =
      static_cast<double>(total_writes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VolumeDrag)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// What every change cost the thread before: the settings read, changed and
// written durably in place.
void BM_SynchronousSettingsWrite(benchmark::State& state) {
  double v = 0.5;
  for (auto _ : state) {
    auto settings = config_files().load_settings();
    settings.volume = v = 1.0 - v;
    config_files().save_settings(settings);
  }
}
BENCHMARK(BM_SynchronousSettingsWrite)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = tolvena::bench::run_with_ratios(
      argc, argv,
      {{"a synchronous settings write (the old stall, every change) over the longest event "
        "delivery of a 100-change volume drag",
        "BM_SynchronousSettingsWrite", "BM_VolumeDrag"}});
  if (const auto& dir = config_files().dir()) std::filesystem::remove_all(dir->parent_path());
  return status;
}
