#pragma once
// An in-memory platform for the core's tests: a player backend that records
// every call, a process-wide in-memory secret store, and silent now-playing and
// notifications that keep what they were asked to show. Linking this library
// defines the platform factories.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tolvena/pal/factories.hpp"

namespace tolvena::testing {

// One call made on a `RecordingPlayerBackend`.
struct BackendCall {
  std::string op;  // "load_and_play", "prepare", "play", "seek_ms", ...
  std::optional<TrackInfo> track;
  std::string url;
  std::uint64_t ms = 0;
  double volume = 0;
  std::chrono::steady_clock::time_point at;
};

// Records every call and emits the events a real backend emits itself
// (`trackChanged`, `volumeChanged`, `stateChanged` after `stop`).
class RecordingPlayerBackend : public PlayerBackend {
 public:
  void attach(std::shared_ptr<PlayerEventSink> sink) override;
  void load_and_play(TrackInfo track, std::string stream_url, std::uint64_t start_ms) override;
  void prepare(TrackInfo track, std::string stream_url, std::uint64_t pos_ms) override;
  void play() override;
  void pause() override;
  void toggle() override;
  void stop() override;
  void seek_ms(std::uint64_t ms) override;
  void set_volume(double volume) override;

  // Sends an event to the attached sink, as the audio system would.
  void report(PlayerEvent event);
  std::vector<BackendCall> calls() const;
  // Waits until at least `count` calls were made; false on timeout.
  bool wait_for_calls(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void record(BackendCall call);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::shared_ptr<PlayerEventSink> sink_;
  std::vector<BackendCall> calls_;
  bool playing_ = false;
};

// Keychain over one process-wide map, so that separate instances see the same entries.
class InMemoryKeychain : public KeychainBackend {
 public:
  std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void write(const std::string& service, const std::string& account,
             const std::string& value) override;
  void remove(const std::string& service, const std::string& account) override;

  // Empties the shared store.
  static void reset();
  // A broken store answers nothing to reads and drops writes, like a locked keyring.
  static void set_broken(bool broken);
  // Number of read, write and remove calls since the last reset.
  static std::size_t access_count();
  // While held, every access waits, as on a keyring that prompts; `waiting`
  // counts the calls waiting.
  static void hold(bool held);
  static std::size_t waiting();
};

// Shows nothing; keeps the artwork it was told to show last.
class SilentNowPlaying : public NowPlayingBackend {
 public:
  void attach(std::shared_ptr<MediaCommandSink> sink) override;
  void set_track(TrackInfo track) override;
  void set_artwork(std::optional<std::filesystem::path> file) override;
  void set_playing(bool) override {}
  void set_position_ms(std::uint64_t) override {}
  void set_duration_ms(std::uint64_t) override {}
  void set_volume(double) override {}
  void set_modes(bool, LoopStatus) override {}
  void set_queue_moves(bool, bool) override {}
  void clear_track() override;
  // The artwork shown now: set_track of another track and clear_track drop it.
  std::optional<std::filesystem::path> artwork() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<MediaCommandSink> sink_;
  std::optional<std::uint64_t> track_id_;
  std::optional<std::filesystem::path> artwork_;
};

// The now-playing backend most recently made by `make_now_playing`.
std::shared_ptr<SilentNowPlaying> last_now_playing();

// Keeps what it was told last and how often the held state changed.
class RecordingIdleInhibitor : public IdleInhibitor {
 public:
  void set_inhibited(bool inhibited) override;
  bool inhibited() const;
  int changes() const;

 private:
  mutable std::mutex mutex_;
  bool inhibited_ = false;
  int changes_ = 0;
};

// The inhibitor most recently made by `make_idle_inhibitor`.
std::shared_ptr<RecordingIdleInhibitor> last_idle_inhibitor();

// Shows nothing; keeps the titles of the tracks it was asked to show and the
// artwork each came with.
class SilentNotifications : public Notifications {
 public:
  void show(const std::string&, const std::string&, const std::optional<std::string>&) override {}
  void show_track(const TrackInfo& track,
                  const std::optional<std::filesystem::path>& artwork) override;
  std::vector<std::string> tracks_shown() const;
  std::vector<std::optional<std::filesystem::path>> artwork_shown() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> tracks_shown_;
  std::vector<std::optional<std::filesystem::path>> artwork_shown_;
};

// The notifications most recently made by `make_notifications`.
std::shared_ptr<SilentNotifications> last_notifications();

// The backend most recently made by `make_player_backend`, for tests that go
// through the factory.
std::shared_ptr<RecordingPlayerBackend> last_player_backend();

}  // namespace tolvena::testing
