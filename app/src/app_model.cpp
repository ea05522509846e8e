#include "app_model.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <cstdlib>
#include <string_view>

#include "links.hpp"
#include "tolvena/core/viewmodel/library.hpp"
#include "tolvena/core/viewmodel/update.hpp"
#include "tolvena/log.hpp"
#include "tolvena/pal/factories.hpp"

namespace tolvena::app {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_app::app_model");
  return log;
}

// A desktop feature the environment turns off with `name`=0 (TOLVENA_NOTIFY,
// TOLVENA_IDLE_INHIBIT).
bool switched_off(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string_view(v) == "0";
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// System media commands, handed to the main thread.
class MediaSink final : public MediaCommandSink {
 public:
  MediaSink(std::shared_ptr<WeakMain> app, AppModel* model) : app_(std::move(app)), model_(model) {}
  void on_command(MediaCommand cmd) override {
    app_->post([model = model_, cmd] { model->handleMediaCommand(cmd); });
  }

 private:
  std::shared_ptr<WeakMain> app_;
  AppModel* model_;  // used only on the main thread, while `app_` says it lives
};

// The previous run's queue, handed to the main thread.
class PlaybackRestoreBridge final : public PlaybackRestoreObserver {
 public:
  PlaybackRestoreBridge(std::shared_ptr<WeakMain> app, AppModel* model)
      : app_(std::move(app)), model_(model) {}
  void on_restored(const RestoredPlaybackState& state) override {
    app_->post([model = model_, state] { model->applyRestored(state); });
  }

 private:
  std::shared_ptr<WeakMain> app_;
  AppModel* model_;
};

}  // namespace

AppModel::AppModel(Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      weak_(std::make_shared<WeakMain>(this)),
      core_(Core::create()) {
  // The bridges, in the order stream, search, likes, reposts, library, queue,
  // auth, player, update. Those whose view model blocks when made get it
  // from a background lane, and commands sent before it arrives wait.
  stream_ = std::make_unique<StreamBridge>(&flags_, core_->stream_view_model(), this);
  search_ = std::make_unique<SearchBridge>(&flags_, core_->search_view_model(), this);
  likes_ = std::make_unique<LikesBridge>(&flags_, core_->likes_view_model(), this);
  reposts_ = std::make_unique<RepostsBridge>(&flags_, core_->reposts_view_model(), this);
  library_ = std::make_unique<LibraryBridge>(core_->library_view_model(), this);
  queue_ = std::make_unique<QueueBridge>(&flags_, core_->queue_view_model(), this);
  auth_ = std::make_unique<AuthBridge>(bus_lane_, this);
  player_ = std::make_unique<PlayerBridge>(clock_, &flags_, this);
  update_ = std::make_unique<UpdateBridge>(io_lane_, core_->update_view_model(), this);

  // The player does not wait behind the keyring, which may prompt.
  io_lane_.run([weak = weak_, core = core_, player = player_.get()] {
    auto backend = make_player_backend();        // starts GStreamer
    auto vm = core->player_view_model(backend);  // reads the settings
    weak->post([player, vm, backend] { player->attach(vm, backend); });
  });
  // Now playing: the media controls reach this model through the sink.
  media_sink_ = std::make_shared<MediaSink>(weak_, this);
  bus_lane_.run([weak = weak_, this] {
    auto now_playing = make_now_playing();  // connects to the session bus
    weak->post([this, now_playing] { attach_now_playing(now_playing); });
  });
  bus_lane_.run([weak = weak_, core = core_, auth = auth_.get()] {
    auto vm = core->auth_view_model();  // reads the credential store
    weak->post([auth, vm] { auth->attach(vm); });
  });

  connect(player_.get(), &PlayerBridge::stored, this, &AppModel::on_player_state);
  connect(queue_.get(), &QueueBridge::navigationChanged, this, &AppModel::push_queue_moves);
  connect(auth_.get(), &AuthBridge::authedChanged, this, &AppModel::on_authed_changed);
  connect(library_.get(), &LibraryBridge::playlistsStored, this, &AppModel::sectionTitleChanged);
  // A refused like or repost is told where the person pressed: the banner
  // every screen shows, not the likes screen's.
  connect(likes_.get(), &ListBridge::refused, this, &AppModel::showTransientError);
  connect(reposts_.get(), &RepostsBridge::refused, this, &AppModel::showTransientError);

  restore_observer_ = std::make_shared<PlaybackRestoreBridge>(weak_, this);
  core_->restore_playback_state(restore_observer_);

  save_timer_ = clock_.start(kSaveInterval, true, [this] { persistPlaybackState(); });
  if (auto* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, &AppModel::persistPlaybackState);
    // The last volume of a drag reaches the disk before the process ends:
    // the lane drains at exit.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      if (auto vm = player_->vm()) io_lane_.run([vm] { vm->flush_settings(); });
      hold_idle_inhibition(false);
    });
  }
}

AppModel::~AppModel() {
  // Nothing from other threads reaches this model from here on.
  weak_->clear();
}

void AppModel::attach_now_playing(std::shared_ptr<NowPlayingBackend> now_playing) {
  now_playing_ = std::move(now_playing);
  now_playing_->set_raise_handler(
      [weak = weak_, this] { weak->post([this] { Q_EMIT raiseRequested(); }); });
  now_playing_->attach(media_sink_);
  push_now_playing();
  push_queue_moves();
}

void AppModel::notify_track_start(const PlayerState& s) {
  if (!s.playing || !s.current || s.current->id == started_track_id_) return;
  started_track_id_ = s.current->id;
  static const bool wanted = !switched_off("TOLVENA_NOTIFY");
  // Whoever looks at the window sees the track there already.
  if (!wanted || QGuiApplication::applicationState() == Qt::ApplicationActive) return;
  bus_lane_.run(
      [notifications = notifications_, track = *s.current] { notifications->show_track(track); });
}

void AppModel::prefetch_next_near_end(const PlayerState& s) {
  if (!s.current || !s.playing || s.durMs == 0 || s.posMs + kPrefetchLead.count() < s.durMs) {
    return;
  }
  if (s.current->id == prefetched_after_) return;
  prefetched_after_ = s.current->id;
  const auto next = queue_->vm()->next_playable_index();
  const auto& tracks = queue_->state().tracks;
  if (!next || *next >= tracks.size()) return;
  if (auto vm = player_->vm()) vm->prefetch_track_id(tracks[*next].id);
}

void AppModel::hold_idle_inhibition(bool playing) {
  if (playing == idle_inhibited_) return;
  idle_inhibited_ = playing;
  static const bool wanted = !switched_off("TOLVENA_IDLE_INHIBIT");
  if (!wanted) return;
  bus_lane_.run([inhibitor = idle_inhibitor_, playing] { inhibitor->set_inhibited(playing); });
}

void AppModel::push_queue_moves() {
  if (now_playing_) now_playing_->set_queue_moves(queue_->hasNext(), queue_->hasPrevious());
}

QString AppModel::sectionTitle() const {
  switch (section_) {
    case Section::Stream:
      return QStringLiteral("Stream");
    case Section::Search:
      return QStringLiteral("Search");
    case Section::Likes:
      return QStringLiteral("Likes");
    case Section::Queue:
      return QStringLiteral("Queue");
    case Section::Playlist:
      break;
  }
  if (auto key = parse_playlist_key_id(playlist_key_id_)) {
    auto title = library_->title_of(*key);
    if (!title.isEmpty()) return title;
  }
  return QStringLiteral("Playlist");
}

void AppModel::selectSection(Section section) {
  if (section == Section::Playlist) return;  // a playlist needs its key
  if (section == section_) return;
  section_ = section;
  playlist_key_id_.clear();
  Q_EMIT sectionChanged();
  Q_EMIT sectionTitleChanged();
}

void AppModel::selectPlaylist(const QString& key_id) {
  if (!parse_playlist_key_id(key_id)) return;
  if (section_ == Section::Playlist && playlist_key_id_ == key_id) return;
  section_ = Section::Playlist;
  playlist_key_id_ = key_id;
  Q_EMIT sectionChanged();
  Q_EMIT sectionTitleChanged();
}

void AppModel::setShowLogin(bool show) {
  if (assign(show_login_, show)) Q_EMIT showLoginChanged();
}

ListBridge* AppModel::playlistBridge(const QString& key_id) {
  auto key = parse_playlist_key_id(key_id);
  if (!key) return nullptr;
  auto& slot = playlist_bridges_[playlist_key_id(*key)];
  if (!slot) {
    slot = std::make_unique<PlaylistBridge>(&flags_, core_->playlist_view_model(*key), this);
    // Handed to QML, which must not collect it: the cache owns it.
    QQmlEngine::setObjectOwnership(slot.get(), QQmlEngine::CppOwnership);
    slot->refresh();
  }
  return slot.get();
}

void AppModel::playList(TrackListModel* list, int index) {
  if (!list || index < 0 || index >= list->count()) return;
  const TrackList tracks = list->tracks();
  const auto start = static_cast<std::uint32_t>(index);
  queue_->vm()->dispatch(queue_cmd::replace{.tracks = tracks, .startIndex = start});
  player_->play_track_id(tracks[start].id);
}

void AppModel::playSearchResult(int index) {
  const TrackList results = search_->results()->tracks();
  if (index < 0 || static_cast<std::size_t>(index) >= results.size()) return;
  const auto clicked = results[static_cast<std::size_t>(index)].id;
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < results.size(); ++i) {
    if (results[i].id == clicked) {
      start = i;
      break;
    }
  }
  queue_->vm()->dispatch(queue_cmd::replace{.tracks = results, .startIndex = start});
  player_->play_track_id(clicked);
}

void AppModel::playQueueIndex(int index) {
  if (index < 0) return;
  const auto at = static_cast<std::uint32_t>(index);
  auto id = queued_id(at);
  if (!id) return;
  queue_->vm()->dispatch(queue_cmd::jumpTo{at});
  player_->play_track_id(*id);
}

std::optional<std::uint64_t> AppModel::queued_id(std::uint32_t index) const {
  const auto& tracks = queue_->state().tracks;
  if (index >= tracks.size()) return std::nullopt;
  return tracks[index].id;
}

void AppModel::advance_forward() {
  auto index = queue_->vm()->next_playable_index();
  if (!index) return;  // the end of the queue: playback simply ends
  auto id = queued_id(*index);
  if (!id) return;
  queue_->vm()->dispatch(queue_cmd::jumpTo{*index});
  player_->advance_to_track_id(*id);
}

void AppModel::step_and_play(std::optional<std::uint32_t> index) {
  if (!index) return;
  auto id = queued_id(*index);
  if (!id) return;
  queue_->vm()->dispatch(queue_cmd::jumpTo{*index});
  player_->play_track_id(*id);
}

void AppModel::skipForward() {
  step_and_play(queue_->vm()->next_playable_index());
}

void AppModel::skipBackward() {
  step_and_play(queue_->vm()->prev_playable_index());
}

QString AppModel::artistUrl(const QString& permalink_url) const {
  return artist_url(permalink_url);
}

QString AppModel::trackLink(quint64 track_id) const {
  return track_link(track_id);
}

QString AppModel::playlistLink(const QString& key_id) const {
  auto key = parse_playlist_key_id(key_id);
  return key ? playlist_link(*key) : QString();
}

void AppModel::copyToClipboard(const QString& text) const {
  auto* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

void AppModel::toggleLike(quint64 track_id, bool desired, const QString& title) {
  likes_->toggle(track_id, desired, title);
}

void AppModel::toggleRepost(quint64 track_id, bool desired, const QString& title) {
  reposts_->toggle(track_id, desired, title);
}

void AppModel::signOut() {
  auth_->clearToken();
}

void AppModel::showTransientError(const QString& message) {
  transient_error_ = message;
  const auto generation = ++error_gen_;
  Q_EMIT transientErrorChanged();
  error_timer_ = clock_.start(kErrorAutoDismiss, false, [this, generation] {
    if (error_gen_ != generation) return;  // a newer message owns the banner
    transient_error_.reset();
    Q_EMIT transientErrorChanged();
  });
}

void AppModel::persistPlaybackState() {
  const auto& queue = queue_->state();
  const auto& player = player_->state();
  std::vector<std::uint64_t> ids;
  ids.reserve(queue.tracks.size());
  for (const auto& t : queue.tracks) ids.push_back(t.id);
  std::optional<std::uint64_t> current_id;
  if (player.current) {
    current_id = player.current->id;
  } else if (queue.currentIndex && *queue.currentIndex < queue.tracks.size()) {
    current_id = queue.tracks[*queue.currentIndex].id;
  }
  io_lane_.run([core = core_, ids = std::move(ids), index = queue.currentIndex, current_id,
                pos = player.posMs]() mutable {
    core->save_playback_state(std::move(ids), index, current_id, pos);
  });
}

void AppModel::applyRestored(const RestoredPlaybackState& state) {
  if (state.tracks.empty()) return;
  const std::uint32_t start = state.currentIndex.value_or(0);
  queue_->vm()->dispatch(queue_cmd::replace{.tracks = state.tracks, .startIndex = start});
  if (start < state.tracks.size()) player_->prepare_track_id(state.tracks[start].id, state.posMs);
}

void AppModel::handleMediaCommand(const MediaCommand& cmd) {
  std::visit(
      Overloaded{
          [&](const media_command::seekMs& c) { player_->seek(static_cast<double>(c.ms)); },
          [&](const media_command::setVolume& c) {
            player_->dispatch(player_cmd::setVolume{c.volume});
          },
          // The desktop's "play" is a toggle.
          [&](const media_command::play&) { player_->dispatch(player_cmd::togglePlay{}); },
          [&](const media_command::pause&) { player_->dispatch(player_cmd::pause{}); },
          [&](const media_command::togglePlay&) { player_->dispatch(player_cmd::togglePlay{}); },
          [&](const media_command::stop&) { player_->dispatch(player_cmd::stop{}); },
          [&](const media_command::next&) { skipForward(); },
          [&](const media_command::previous&) { skipBackward(); },
      },
      cmd);
}

void AppModel::on_authed_changed() {
  if (auth_->authed()) {
    // Playlists opened before a sign-out were emptied then: load them again.
    for (auto& [key, bridge] : playlist_bridges_) {
      if (bridge->tracks()->count() == 0 && !bridge->loading()) bridge->refresh();
    }
    return;
  }
  // Nothing of the last account's lists stays on screen after a sign-out.
  stream_->vm()->forget();
  likes_->vm()->forget();
  reposts_->vm()->forget();
  library_->vm()->forget();
  for (auto& [key, bridge] : playlist_bridges_) bridge->vm()->forget();
}

void AppModel::on_player_state(const PlayerState& s) {
  push_now_playing();
  hold_idle_inhibition(s.playing);
  notify_track_start(s);
  prefetch_next_near_end(s);

  // Save on every change of the current track, to or from none included.
  const std::optional<std::uint64_t> id = s.current ? std::optional(s.current->id) : std::nullopt;
  if (id != last_track_id_) {
    last_track_id_ = id;
    persistPlaybackState();
  }

  if (s.eosSeq != last_eos_seq_) {
    last_eos_seq_ = s.eosSeq;
    advance_forward();
  }
  if (s.errorSeq != last_error_seq_) {
    last_error_seq_ = s.errorSeq;
    if (s.error) {
      logger()->debug("player error: {}", *s.error);
      showTransientError(QString::fromStdString(*s.error));
      if (s.failedWhileAdvancing) advance_forward();
    }
  }
}

void AppModel::push_now_playing() {
  if (!now_playing_) return;
  const auto& s = player_->state();
  // The desktop's volume widgets read the player's, with or without a track.
  now_playing_->set_volume(s.volume);
  if (!s.current) {
    now_playing_->clear_track();
    return;
  }
  now_playing_->set_track(*s.current);
  now_playing_->set_playing(s.playing);
  now_playing_->set_position_ms(s.posMs);
  now_playing_->set_duration_ms(s.durMs);
}

}  // namespace tolvena::app
