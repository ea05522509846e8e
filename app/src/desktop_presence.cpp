#include "desktop_presence.hpp"

#include <QGuiApplication>
#include <cstdlib>
#include <string_view>

namespace tolvena::app {
namespace {

// A desktop feature the environment turns off with `name`=0 (TOLVENA_NOTIFY,
// TOLVENA_IDLE_INHIBIT).
bool switched_off(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string_view(v) == "0";
}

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
                                 std::shared_ptr<NowPlayingBackend> now_playing, QObject* parent)
    : QObject(parent), playback_(playback), now_playing_(std::move(now_playing)) {
  connect(playback_, &PlaybackBridge::stored, this, &DesktopPresence::on_state);
  show_now_playing(playback_->state());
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
    return;
  }
  now_playing_->set_track(*s.player.current);
  now_playing_->set_playing(s.player.playing);
  now_playing_->set_position_ms(s.player.posMs);
  now_playing_->set_duration_ms(s.player.durMs);
}

void DesktopPresence::hold_idle(bool playing) {
  if (playing == idle_held_) return;
  idle_held_ = playing;
  static const bool wanted = !switched_off("TOLVENA_IDLE_INHIBIT");
  if (!wanted) return;
  idle_inhibitor_->set_inhibited(playing);
}

void DesktopPresence::release_idle() {
  hold_idle(false);
}

void DesktopPresence::notify_track_start(const PlaybackState& s) {
  const auto& p = s.player;
  if (!p.playing || !p.current || p.current->id == started_track_id_) return;
  started_track_id_ = p.current->id;
  static const bool wanted = !switched_off("TOLVENA_NOTIFY");
  // Whoever looks at the window sees the track there already.
  if (!wanted || QGuiApplication::applicationState() == Qt::ApplicationActive) return;
  notifications_->show_track(*p.current);
}

}  // namespace tolvena::app
