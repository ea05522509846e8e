#include "desktop_presence.hpp"

#include <QGuiApplication>
#include <QTimer>

namespace tolvena::app {
namespace {

LoopStatus loop_of(Repeat repeat) {
  switch (repeat) {
    case Repeat::all:
      return LoopStatus::playlist;
    case Repeat::one:
      return LoopStatus::track;
    case Repeat::off:
      break;
  }
  return LoopStatus::none;
}

}  // namespace

DesktopPresence::DesktopPresence(PlaybackBridge* playback,
                                 std::shared_ptr<NowPlayingBackend> now_playing,
                                 std::shared_ptr<ArtworkStore> artwork, Wanted wanted,
                                 QObject* parent)
    : QObject(parent),
      playback_(playback),
      now_playing_(std::move(now_playing)),
      artwork_(std::move(artwork)),
      wanted_(wanted) {
  connect(playback_, &PlaybackBridge::stored, this, &DesktopPresence::on_state);
  show_now_playing(playback_->state());
}

DesktopPresence::~DesktopPresence() {
  // Artwork still on its way finds nobody.
  weak_->clear();
}

void DesktopPresence::on_state(const PlaybackState& s) {
  show_now_playing(s);
  hold_idle(s.player.playing);
  notify_track_start(s);
}

void DesktopPresence::show_now_playing(const PlaybackState& s) {
  // The desktop's volume widgets read the player's, with or without a track.
  now_playing_->set_volume(s.player.volume);
  now_playing_->set_modes(s.shuffle, loop_of(s.repeat));
  now_playing_->set_queue_moves(s.hasNext, s.hasPrevious);
  if (!s.player.current) {
    now_playing_->clear_track();
    artwork_for_.reset();
    return;
  }
  now_playing_->set_track(*s.player.current);
  show_artwork(*s.player.current);
  now_playing_->set_playing(s.player.playing);
  now_playing_->set_position_ms(s.player.posMs);
  now_playing_->set_duration_ms(s.player.durMs);
}

void DesktopPresence::show_artwork(const TrackInfo& track) {
  // Another track starts without artwork on the display; the same one keeps
  // its image until a new address brings another.
  auto wanted = std::pair{track.id, track.artwork_hires()};
  if (artwork_for_ == wanted) return;
  artwork_for_ = wanted;
  if (!wanted.second) {
    now_playing_->set_artwork(std::nullopt);
    return;
  }
  artwork_->fetch(*wanted.second, [weak = weak_, this, wanted](Result<std::filesystem::path> file) {
    if (!file) return;  // the store logs why; the display goes without
    weak->post([this, wanted, file = *file] {
      // A newer track or address has taken over.
      if (artwork_for_ == wanted) now_playing_->set_artwork(file);
    });
  });
}

void DesktopPresence::hold_idle(bool playing) {
  if (playing == idle_held_) return;
  idle_held_ = playing;
  if (!wanted_.idle_inhibit) return;
  idle_inhibitor_->set_inhibited(playing);
}

void DesktopPresence::release_idle() {
  hold_idle(false);
}

void DesktopPresence::notify_track_start(const PlaybackState& s) {
  const auto& p = s.player;
  if (!p.playing || !p.current || p.current->id == started_track_id_) return;
  started_track_id_ = p.current->id;
  // Whoever looks at the window sees the track there already.
  if (!wanted_.notify || QGuiApplication::applicationState() == Qt::ApplicationActive) return;
  // An earlier track still waiting for its artwork is told first, so the
  // notifications keep the order of the tracks.
  if (pending_notice_) notify_pending(notices_, std::nullopt);
  const auto url = p.current->artwork_hires();
  if (!url) {
    notifications_->show_track(*p.current, std::nullopt);
    return;
  }
  pending_notice_ = *p.current;
  const auto notice = ++notices_;
  artwork_->fetch(*url, [weak = weak_, this, notice](Result<std::filesystem::path> file) {
    std::optional<std::filesystem::path> artwork;
    if (file) artwork = std::move(*file);
    weak->post([this, notice, artwork] { notify_pending(notice, artwork); });
  });
  // A slow picture does not hold the notification back for long.
  QTimer::singleShot(kNotifyArtworkWait, this,
                     [this, notice] { notify_pending(notice, std::nullopt); });
}

void DesktopPresence::notify_pending(std::uint64_t notice,
                                     std::optional<std::filesystem::path> artwork) {
  if (!pending_notice_ || notice != notices_) return;
  notifications_->show_track(*pending_notice_, artwork);
  pending_notice_.reset();
}

}  // namespace tolvena::app
