#include "playback_bridge.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolvena::app {

PlaybackBridge::PlaybackBridge(Clock& clock, TrackFlags* flags, QObject* parent)
    : QObject(parent),
      clock_(clock),
      flags_(flags),
      queue_(flags, this),
      moments_(this),
      bridge_(this, [this](const PlaybackState& s) { store(s); }) {
  connect(flags_, &TrackFlags::changed, this, [this](TrackFlags::Flag flag) {
    if (flag != TrackFlags::Flag::playing) Q_EMIT currentFlagsChanged();
  });
  connect(this, &PlaybackBridge::currentChanged, this, &PlaybackBridge::currentFlagsChanged);
}

PlaybackBridge::~PlaybackBridge() {
  // The backend and the player hold each other; a backend without a sink
  // lets both go.
  if (backend_) backend_->attach(nullptr);
}

void PlaybackBridge::attach(std::shared_ptr<PlaybackSession> session,
                            std::shared_ptr<PlayerBackend> backend) {
  backend_ = std::move(backend);
  bridge_.attach(std::move(session));
}

QString PlaybackBridge::title() const {
  return player().current ? QString::fromStdString(player().current->title) : QString();
}

QString PlaybackBridge::artist() const {
  return player().current ? QString::fromStdString(player().current->artist) : QString();
}

QString PlaybackBridge::artworkUrl() const {
  return player().current && player().current->artworkUrl
             ? QString::fromStdString(*player().current->artworkUrl)
             : QString();
}

QString PlaybackBridge::permalinkUrl() const {
  return player().current ? QString::fromStdString(player().current->permalinkUrl) : QString();
}

QString PlaybackBridge::repeat() const {
  switch (state_.repeat) {
    case Repeat::all:
      return QStringLiteral("all");
    case Repeat::one:
      return QStringLiteral("one");
    case Repeat::off:
      break;
  }
  return QStringLiteral("off");
}

void PlaybackBridge::dispatch(PlaybackCmd cmd) {
  bridge_.with_vm(
      [cmd = std::move(cmd)](PlaybackSession& s) mutable { s.dispatch(std::move(cmd)); });
}

void PlaybackBridge::control(PlayerCmd cmd) {
  bridge_.with_vm([cmd](PlaybackSession& s) { s.control(cmd); });
}

void PlaybackBridge::playFrom(TrackListModel* list, quint64 trackId) {
  if (list == nullptr || list->count() == 0) return;
  play_tracks(list->tracks(), trackId);
}

void PlaybackBridge::play_tracks(TrackList tracks, std::uint64_t track_id, std::uint64_t start_ms) {
  dispatch(playback_cmd::playTracks{std::move(tracks), track_id, start_ms});
}

void PlaybackBridge::playEntry(quint64 entryKey) {
  dispatch(playback_cmd::playEntry{static_cast<std::uint32_t>(entryKey)});
}

void PlaybackBridge::next() {
  dispatch(playback_cmd::next{});
}

void PlaybackBridge::previous() {
  dispatch(playback_cmd::previous{});
}

namespace {

// The first row of `list` holding `track_id`, as a one-track list.
TrackList one_track(TrackListModel* list, quint64 track_id) {
  const TrackList tracks = list->tracks();
  auto it = std::find_if(tracks.begin(), tracks.end(),
                         [&](const TrackInfo& t) { return t.id == track_id; });
  if (it == tracks.end()) return {};
  return std::vector<TrackInfo>{*it};
}

}  // namespace

// Without a list (the player bar's track), the queue has the track.
void PlaybackBridge::playNext(TrackListModel* list, quint64 trackId) {
  play_next(one_track(list != nullptr ? list : &queue_, trackId));
}

void PlaybackBridge::addToQueue(TrackListModel* list, quint64 trackId) {
  add_to_queue(one_track(list != nullptr ? list : &queue_, trackId));
}

void PlaybackBridge::play_next(TrackList tracks) {
  if (!tracks.empty()) dispatch(playback_cmd::playNext{std::move(tracks)});
}

void PlaybackBridge::add_to_queue(TrackList tracks) {
  if (!tracks.empty()) dispatch(playback_cmd::addToQueue{std::move(tracks)});
}

void PlaybackBridge::removeEntry(quint64 entryKey) {
  dispatch(playback_cmd::remove{static_cast<std::uint32_t>(entryKey)});
}

std::optional<std::uint32_t> PlaybackBridge::position_of(quint64 entry_key) const {
  const auto& order = state_.queue.order;
  auto it = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(entry_key));
  if (it == order.end()) return std::nullopt;
  return static_cast<std::uint32_t>(it - order.begin());
}

void PlaybackBridge::moveEntry(quint64 entryKey, int position) {
  if (position < 0) return;
  dispatch(playback_cmd::move{static_cast<std::uint32_t>(entryKey),
                              static_cast<std::uint32_t>(position)});
}

void PlaybackBridge::moveEntryBy(quint64 entryKey, int rows) {
  auto from = position_of(entryKey);
  if (!from) return;
  const auto to = static_cast<std::int64_t>(*from) + rows;
  if (to < 0 || to >= static_cast<std::int64_t>(state_.queue.order.size())) return;
  moveEntry(entryKey, static_cast<int>(to));
}

void PlaybackBridge::clearQueue() {
  dispatch(playback_cmd::clear{});
  Q_EMIT cleared();
}

void PlaybackBridge::undoClear() {
  dispatch(playback_cmd::undoClear{});
}

void PlaybackBridge::setShuffle(bool on) {
  dispatch(playback_cmd::setShuffle{on});
}

void PlaybackBridge::cycleRepeat() {
  switch (state_.repeat) {
    case Repeat::off:
      return set_repeat(Repeat::all);
    case Repeat::all:
      return set_repeat(Repeat::one);
    case Repeat::one:
      break;
  }
  set_repeat(Repeat::off);
}

void PlaybackBridge::set_repeat(Repeat repeat) {
  dispatch(playback_cmd::setRepeat{repeat});
}

void PlaybackBridge::setAutoplay(bool on) {
  dispatch(playback_cmd::setAutoplay{on});
}

void PlaybackBridge::setShowComments(bool on) {
  dispatch(playback_cmd::setShowComments{on});
}

void PlaybackBridge::togglePlay() {
  control(player_cmd::togglePlay{});
}

void PlaybackBridge::pause() {
  control(player_cmd::pause{});
}

void PlaybackBridge::stop() {
  control(player_cmd::stop{});
}

void PlaybackBridge::setVolume(double volume) {
  control(player_cmd::setVolume{volume});
}

void PlaybackBridge::seek(double ms) {
  // Slider values are doubles; the core takes whole, non-negative milliseconds.
  const auto pos_ms = std::isfinite(ms) && ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
  drag_pos_ms_ = pos_ms;
  PlayerState shown = player();
  shown.posMs = pos_ms;
  set_player(std::move(shown));
  seek_debounce_ = clock_.start(kSeekDebounce, false, [this, pos_ms] {
    control(player_cmd::seek{pos_ms});
    // The timer that runs this may be destroyed by the next seek only.
  });
}

void PlaybackBridge::scrubStarted() {
  scrubbing_ = true;
  scrub_ended_at_.reset();
}

void PlaybackBridge::scrubEnded() {
  scrubbing_ = false;
  scrub_ended_at_ = clock_.now();
}

void PlaybackBridge::store(PlaybackState s) {
  const bool in_tail = scrub_ended_at_ && clock_.now() - *scrub_ended_at_ < kScrubberTailQuiet;
  if ((scrubbing_ || in_tail) && drag_pos_ms_) s.player.posMs = *drag_pos_ms_;
  const bool queue = s.queue != state_.queue || s.hasNext != state_.hasNext ||
                     s.hasPrevious != state_.hasPrevious || s.canUndoClear != state_.canUndoClear;
  const bool modes =
      s.shuffle != state_.shuffle || s.repeat != state_.repeat || s.autoplay != state_.autoplay;
  PlayerState p = s.player;
  state_.queue = s.queue;
  state_.shuffle = s.shuffle;
  state_.repeat = s.repeat;
  state_.autoplay = s.autoplay;
  state_.canUndoClear = s.canUndoClear;
  state_.hasNext = s.hasNext;
  state_.hasPrevious = s.hasPrevious;
  const bool show_comments = assign(state_.showComments, s.showComments);
  // Shared values: a copy of pointers, and a position tick changes neither.
  state_.moments = std::move(s.moments);
  if (queue) queue_.set_queue(state_.queue);
  set_player(std::move(p));
  // After the player: the moments count only for the track now current.
  moments_.store(state_);
  if (queue) Q_EMIT queueChanged();
  if (modes) Q_EMIT modesChanged();
  if (show_comments) Q_EMIT showCommentsChanged();
  if (state_.player.errorSeq != errors_seen_) {
    errors_seen_ = state_.player.errorSeq;
    if (state_.player.error) Q_EMIT failed(QString::fromStdString(*state_.player.error));
  }
  Q_EMIT stored(state_);
}

void PlaybackBridge::set_player(PlayerState p) {
  const auto& old = state_.player;
  const bool current = p.current != old.current;
  const bool playing = p.playing != old.playing;
  const bool pos = p.posMs != old.posMs;
  const bool dur = p.durMs != old.durMs;
  const bool vol = p.volume != old.volume;
  state_.player = std::move(p);
  if (current) {
    flags_->set_playing(player().current ? std::optional(player().current->id) : std::nullopt);
    Q_EMIT currentChanged();
  }
  if (playing) Q_EMIT playingChanged();
  // The length before the position: a slider told a position past its old
  // end would clamp it and take that for a seek.
  if (dur) Q_EMIT durMsChanged();
  if (pos && position_shown_) {
    Q_EMIT posMsChanged();
  } else if (pos) {
    position_held_ = true;
  }
  if (vol) Q_EMIT volumeChanged();
}

void PlaybackBridge::set_position_shown(bool shown) {
  position_shown_ = shown;
  if (shown && std::exchange(position_held_, false)) Q_EMIT posMsChanged();
}

void PlaybackBridge::follow_window(QWindow* window) {
  if (window == nullptr) return;
  const auto follow = [this](QWindow::Visibility v) {
    set_position_shown(v != QWindow::Hidden && v != QWindow::Minimized);
  };
  connect(window, &QWindow::visibilityChanged, this, follow);
  follow(window->visibility());
}

}  // namespace tolvena::app
