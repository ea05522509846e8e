/*
 * Mirrors the core player's state into QML properties. Each state from the view model goes to
 * store, which may keep the dragged position. set_state then compares it field by field with the
 * stored state and emits only the signals of fields that changed. Commands go through dispatch to
 * the view model held by bridge_. seek shows its position at once and sends it later from a timer.
 * Position signals are held while nothing shows the position and released by set_position_shown.
 */
#include "player_bridge.hpp"

#include <cmath>
#include <utility>

namespace tolvena::app {

PlayerBridge::PlayerBridge(Clock& clock, TrackFlags* flags, QObject* parent)
    : QObject(parent),
      clock_(clock),
      flags_(flags),
      bridge_(this, [this](const PlayerState& s) { store(s); }) {
  // set_state writes the playing flag itself; only the other flags change what currentLiked and
  // currentReposted read.
  connect(flags_, &TrackFlags::changed, this, [this](TrackFlags::Flag flag) {
    if (flag != TrackFlags::Flag::playing) Q_EMIT currentFlagsChanged();
  });
  // A new current track means different flags to read, so it also re-evaluates currentLiked and
  // currentReposted.
  connect(this, &PlayerBridge::currentChanged, this, &PlayerBridge::currentFlagsChanged);
}

PlayerBridge::~PlayerBridge() {
  // The backend and the view model hold each other; a backend without a
  // sink lets both go.
  if (backend_) backend_->attach(nullptr);
}

void PlayerBridge::attach(std::shared_ptr<PlayerViewModel> vm,
                          std::shared_ptr<PlayerBackend> backend) {
  backend_ = std::move(backend);
  bridge_.attach(std::move(vm));
}

// Each text getter returns an empty QString when there is no current track; artworkUrl also does
// so when the track has none.
QString PlayerBridge::title() const {
  return state_.current ? QString::fromStdString(state_.current->title) : QString();
}

QString PlayerBridge::artist() const {
  return state_.current ? QString::fromStdString(state_.current->artist) : QString();
}

QString PlayerBridge::artworkUrl() const {
  return state_.current && state_.current->artworkUrl
             ? QString::fromStdString(*state_.current->artworkUrl)
             : QString();
}

QString PlayerBridge::permalinkUrl() const {
  return state_.current ? QString::fromStdString(state_.current->permalinkUrl) : QString();
}

void PlayerBridge::dispatch(PlayerCmd cmd) {
  bridge_.with_vm([cmd](PlayerViewModel& vm) { vm.dispatch(cmd); });
}

void PlayerBridge::togglePlay() {
  dispatch(player_cmd::togglePlay{});
}

void PlayerBridge::pause() {
  dispatch(player_cmd::pause{});
}

void PlayerBridge::stop() {
  dispatch(player_cmd::stop{});
}

void PlayerBridge::setVolume(double volume) {
  dispatch(player_cmd::setVolume{volume});
}

void PlayerBridge::play_track_id(std::uint64_t id) {
  bridge_.with_vm([id](PlayerViewModel& vm) { vm.play_track_id(id); });
}

void PlayerBridge::advance_to_track_id(std::uint64_t id) {
  bridge_.with_vm([id](PlayerViewModel& vm) { vm.advance_to_track_id(id); });
}

void PlayerBridge::prepare_track_id(std::uint64_t id, std::uint64_t pos_ms) {
  bridge_.with_vm([id, pos_ms](PlayerViewModel& vm) { vm.prepare_track_id(id, pos_ms); });
}

// For example, seek(1234.7) shows and sends 1234, while seek(-5) or seek(NaN) gives 0.
void PlayerBridge::seek(double ms) {
  // Slider values are doubles; the core takes whole, non-negative milliseconds.
  const auto pos_ms = std::isfinite(ms) && ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
  // Remembered so that store keeps showing this position over the core's ticks during and just
  // after a drag.
  drag_pos_ms_ = pos_ms;
  // Goes through set_state, so posMsChanged fires now rather than when the core answers.
  PlayerState shown = state_;
  shown.posMs = pos_ms;
  set_state(std::move(shown));
  // Each seek stores a fresh timer, replacing the previous seek's; pos_ms is captured by value.
  seek_debounce_ = clock_.start(kSeekDebounce, false, [this, pos_ms] {
    dispatch(player_cmd::seek{pos_ms});
    // The timer that runs this may be destroyed by the next seek only.
  });
}

void PlayerBridge::scrubStarted() {
  // Clearing the end time ends any tail from an earlier drag; scrubbing_ alone holds the position
  // now.
  scrubbing_ = true;
  scrub_ended_at_.reset();
}

void PlayerBridge::scrubEnded() {
  scrubbing_ = false;
  // Starts the tail of kScrubberTailQuiet during which store still shows the dragged position.
  scrub_ended_at_ = clock_.now();
}

void PlayerBridge::store(PlayerState s) {
  // Suppose a drag ends at t with drag_pos_ms_ 9000. A state at t+400 ms with posMs 5000 shows
  // 9000, while one at t+700 ms shows 5000. Without any seek, drag_pos_ms_ is empty and nothing is
  // replaced.
  const bool in_tail = scrub_ended_at_ && clock_.now() - *scrub_ended_at_ < kScrubberTailQuiet;
  if ((scrubbing_ || in_tail) && drag_pos_ms_) s.posMs = *drag_pos_ms_;
  set_state(std::move(s));
  // Carries state_ as shown, after any replacement, and only after the property signals.
  Q_EMIT stored(state_);
}

void PlayerBridge::set_state(PlayerState s) {
  // The differences are taken before the move, which overwrites state_.
  const bool current = s.current != state_.current;
  const bool playing = s.playing != state_.playing;
  const bool pos = s.posMs != state_.posMs;
  const bool dur = s.durMs != state_.durMs;
  const bool vol = s.volume != state_.volume;
  state_ = std::move(s);
  if (current) {
    flags_->set_playing(state_.current ? std::optional(state_.current->id) : std::nullopt);
    Q_EMIT currentChanged();
  }
  if (playing) Q_EMIT playingChanged();
  if (pos && position_shown_) {
    Q_EMIT posMsChanged();
  } else if (pos) {
    position_held_ = true;
  }
  if (dur) Q_EMIT durMsChanged();
  if (vol) Q_EMIT volumeChanged();
}

void PlayerBridge::set_position_shown(bool shown) {
  position_shown_ = shown;
  // exchange clears the held mark, so showing again emits once, and only if a tick came while
  // hidden; hiding emits nothing.
  if (shown && std::exchange(position_held_, false)) Q_EMIT posMsChanged();
}

void PlayerBridge::follow_window(QWindow* window) {
  if (window == nullptr) return;
  const auto follow = [this](QWindow::Visibility v) {
    set_position_shown(v != QWindow::Hidden && v != QWindow::Minimized);
  };
  connect(window, &QWindow::visibilityChanged, this, follow);
  // visibilityChanged fires only on a change, so the current visibility is applied at once.
  follow(window->visibility());
}

}  // namespace tolvena::app
