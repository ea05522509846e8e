#include "tolvena/pal/testing/test_platform.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>

namespace tolvena::testing {
namespace {

// State behind every InMemoryKeychain, guarded by `mutex`; `released` wakes calls parked in
// wait_while_held.
struct KeychainStore {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::pair<std::string, std::string>, std::string> entries;
  bool broken = false;
  bool held = false;
  std::size_t waiting = 0;
  std::size_t accesses = 0;
};

// A function-local static built on first use, so every instance and the static members reach the
// same store.
KeychainStore& store() {
  static KeychainStore s;
  return s;
}

// The caller must hold `lock`; the wait releases it so hold(false) can take the mutex, and the
// predicate rechecks `held` after spurious wakeups.
void wait_while_held(KeychainStore& s, std::unique_lock<std::mutex>& lock) {
  ++s.waiting;
  s.released.wait(lock, [&] { return !s.held; });
  --s.waiting;
}

std::mutex g_last_mutex;
// Weak, so the registry keeps no backend alive: last_player_backend gives null once every owner
// has dropped it.
std::weak_ptr<RecordingPlayerBackend> g_last_backend;

}  // namespace

void RecordingPlayerBackend::attach(std::shared_ptr<PlayerEventSink> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void RecordingPlayerBackend::record(BackendCall call) {
  call.at = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Notified after unlocking, so a waiter in wait_for_calls can take the mutex as soon as it
  // wakes.
  changed_.notify_all();
}

void RecordingPlayerBackend::report(PlayerEvent event) {
  std::shared_ptr<PlayerEventSink> sink;
  {
    std::lock_guard lock(mutex_);
    // Copying under the lock and calling outside it lets the sink call back into this backend
    // without deadlock; the copy keeps a sink replaced meanwhile alive for this event.
    sink = sink_;
  }
  if (sink) sink->on_event(std::move(event));  // never under our own lock
}

void RecordingPlayerBackend::load_and_play(TrackInfo track, std::string stream_url,
                                           std::uint64_t start_ms) {
  // Recorded before the event, so a sink reacting to trackChanged already finds the call in
  // calls(); the track is copied because it is moved into the event.
  record({.op = "load_and_play", .track = track, .url = stream_url, .ms = start_ms});
  report(player_event::trackChanged{std::move(track)});
}

void RecordingPlayerBackend::prepare(TrackInfo track, std::string stream_url,
                                     std::uint64_t pos_ms) {
  record({.op = "prepare", .track = track, .url = stream_url, .ms = pos_ms});
  report(player_event::trackChanged{std::move(track)});
}

void RecordingPlayerBackend::play() {
  record({.op = "play"});
}
void RecordingPlayerBackend::pause() {
  record({.op = "pause"});
}
void RecordingPlayerBackend::toggle() {
  record({.op = "toggle"});
}

void RecordingPlayerBackend::stop() {
  record({.op = "stop"});
  report(player_event::stateChanged{false});
}

void RecordingPlayerBackend::seek_ms(std::uint64_t ms) {
  record({.op = "seek_ms", .ms = ms});
}

void RecordingPlayerBackend::set_volume(double volume) {
  // The record and the event both carry the applied value: 2.0 becomes 1.0, -1 becomes 0.0.
  const double applied = std::clamp(volume, 0.0, 1.0);
  record({.op = "set_volume", .volume = applied});
  report(player_event::volumeChanged{applied});
}

std::vector<BackendCall> RecordingPlayerBackend::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool RecordingPlayerBackend::wait_for_calls(std::size_t count,
                                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // True at once when `count` calls are already recorded, so a count of 0 never waits.
  return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

std::optional<std::string> InMemoryKeychain::read(const std::string& service,
                                                  const std::string& account) {
  auto& s = store();
  std::unique_lock lock(s.mutex);
  wait_while_held(s, lock);
  // Counted before the broken check, so access_count includes calls a broken store ignores.
  ++s.accesses;
  if (s.broken) return std::nullopt;
  auto it = s.entries.find({service, account});
  if (it == s.entries.end()) return std::nullopt;
  const auto& v = it->second;
  // Blank values read as absent: an empty string passes all_of trivially, as does one of spaces,
  // tabs and newlines; the unsigned char keeps isspace defined for every byte.
  if (std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isspace(c); })) {
    return std::nullopt;
  }
  return v;
}

void InMemoryKeychain::write(const std::string& service, const std::string& account,
                             const std::string& value) {
  auto& s = store();
  std::unique_lock lock(s.mutex);
  wait_while_held(s, lock);
  ++s.accesses;
  if (!s.broken) s.entries[{service, account}] = value;
}

void InMemoryKeychain::remove(const std::string& service, const std::string& account) {
  auto& s = store();
  std::unique_lock lock(s.mutex);
  wait_while_held(s, lock);
  ++s.accesses;
  if (!s.broken) s.entries.erase({service, account});
}

void InMemoryKeychain::reset() {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  s.entries.clear();
  s.broken = false;
  s.held = false;
  s.accesses = 0;
}

void InMemoryKeychain::set_broken(bool broken) {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  s.broken = broken;
}

void InMemoryKeychain::hold(bool held) {
  auto& s = store();
  {
    std::lock_guard lock(s.mutex);
    s.held = held;
  }
  // Waiters recheck `held`, so the notify sent by hold(true) only sends them back to waiting.
  s.released.notify_all();
}

std::size_t InMemoryKeychain::waiting() {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  return s.waiting;
}

std::size_t InMemoryKeychain::access_count() {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  return s.accesses;
}

void SilentNowPlaying::attach(std::shared_ptr<MediaCommandSink> sink) {
  std::lock_guard lock(mutex_);
  // Only the first sink is kept; later attach calls are ignored.
  if (!sink_) sink_ = std::move(sink);
}

void SilentNowPlaying::set_track(TrackInfo track) {
  std::lock_guard lock(mutex_);
  // A first call always clears the artwork, since an empty id differs from any id; repeating the
  // same id keeps it.
  if (track_id_ != track.id) artwork_.reset();
  track_id_ = track.id;
}

void SilentNowPlaying::set_artwork(std::optional<std::filesystem::path> file) {
  std::lock_guard lock(mutex_);
  artwork_ = std::move(file);
}

void SilentNowPlaying::clear_track() {
  std::lock_guard lock(mutex_);
  track_id_.reset();
  artwork_.reset();
}

std::optional<std::filesystem::path> SilentNowPlaying::artwork() const {
  std::lock_guard lock(mutex_);
  return artwork_;
}

std::shared_ptr<RecordingPlayerBackend> last_player_backend() {
  std::lock_guard lock(g_last_mutex);
  return g_last_backend.lock();
}

void RecordingIdleInhibitor::set_inhibited(bool inhibited) {
  std::lock_guard lock(mutex_);
  // Counts only real transitions: true, true, false gives 2.
  if (inhibited_ != inhibited) ++changes_;
  inhibited_ = inhibited;
}

bool RecordingIdleInhibitor::inhibited() const {
  std::lock_guard lock(mutex_);
  return inhibited_;
}

int RecordingIdleInhibitor::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

void SilentNotifications::show_track(const TrackInfo& track,
                                     const std::optional<std::filesystem::path>& artwork) {
  std::lock_guard lock(mutex_);
  tracks_shown_.push_back(track.title);
  // Both lists grow together, so entry i of each belongs to the same notification.
  artwork_shown_.push_back(artwork);
}

std::vector<std::optional<std::filesystem::path>> SilentNotifications::artwork_shown() const {
  std::lock_guard lock(mutex_);
  return artwork_shown_;
}

std::vector<std::string> SilentNotifications::tracks_shown() const {
  std::lock_guard lock(mutex_);
  return tracks_shown_;
}

namespace {
std::mutex g_now_playing_mutex;
std::weak_ptr<SilentNowPlaying> g_last_now_playing;
std::mutex g_notifications_mutex;
std::weak_ptr<SilentNotifications> g_last_notifications;
std::mutex g_inhibitor_mutex;
std::weak_ptr<RecordingIdleInhibitor> g_last_inhibitor;
}  // namespace

std::shared_ptr<SilentNowPlaying> last_now_playing() {
  std::lock_guard lock(g_now_playing_mutex);
  return g_last_now_playing.lock();
}

std::shared_ptr<SilentNotifications> last_notifications() {
  std::lock_guard lock(g_notifications_mutex);
  return g_last_notifications.lock();
}

std::shared_ptr<RecordingIdleInhibitor> last_idle_inhibitor() {
  std::lock_guard lock(g_inhibitor_mutex);
  return g_last_inhibitor.lock();
}

}  // namespace tolvena::testing

namespace tolvena {

// The environment is ignored; the new backend becomes the one last_player_backend returns.
std::shared_ptr<PlayerBackend> make_player_backend(const Environment&) {
  auto backend = std::make_shared<testing::RecordingPlayerBackend>();
  std::lock_guard lock(testing::g_last_mutex);
  testing::g_last_backend = backend;
  return backend;
}

std::shared_ptr<NowPlayingBackend> make_now_playing() {
  auto now_playing = std::make_shared<testing::SilentNowPlaying>();
  std::lock_guard lock(testing::g_now_playing_mutex);
  testing::g_last_now_playing = now_playing;
  return now_playing;
}

std::shared_ptr<KeychainBackend> make_keychain_backend(const Environment&) {
  // Not remembered: every instance shares the one store, which the static members reach directly.
  return std::make_shared<testing::InMemoryKeychain>();
}

std::shared_ptr<Notifications> make_notifications() {
  auto notifications = std::make_shared<testing::SilentNotifications>();
  std::lock_guard lock(testing::g_notifications_mutex);
  testing::g_last_notifications = notifications;
  return notifications;
}

std::shared_ptr<IdleInhibitor> make_idle_inhibitor() {
  auto inhibitor = std::make_shared<testing::RecordingIdleInhibitor>();
  std::lock_guard lock(testing::g_inhibitor_mutex);
  testing::g_last_inhibitor = inhibitor;
  return inhibitor;
}

}  // namespace tolvena
