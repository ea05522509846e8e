#include "app_model.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

#include "artwork_images.hpp"
#include "desktop.hpp"
#include "links.hpp"
#include "tolvena/core/viewmodel/library.hpp"
#include "tolvena/core/viewmodel/update.hpp"
#include "tolvena/log.hpp"
#include "tolvena/overloaded.hpp"
#include "tolvena/pal/factories.hpp"
#include "value_rows.hpp"

namespace tolvena::app {
namespace {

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

}  // namespace

AppModel::AppModel(const Environment& env, Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      weak_(std::make_shared<WeakMain>(this)),
      core_(Core::create(env)),
      extra_authorities_(QString::fromStdString(env.ca_bundle.value_or(""))) {
  // The bridges, in the order stream, search, likes, reposts, library,
  // following, history, link, auth, playback, update. Playback arrives once
  // the audio system is up; commands sent before then wait. The history is
  // the one the playback session records into.
  stream_ = std::make_unique<StreamBridge>(&flags_, core_->stream_view_model(), this);
  search_ = std::make_unique<SearchBridge>(&flags_, core_->search_view_model(), this);
  likes_ = std::make_unique<LikesBridge>(&flags_, core_->likes_view_model(), this);
  reposts_ = std::make_unique<RepostsBridge>(&flags_, core_->reposts_view_model(), this);
  library_ = std::make_unique<LibraryBridge>(core_->library_view_model(), this);
  following_ = std::make_unique<FollowingBridge>(core_->following_view_model(), this);
  history_ = std::make_unique<HistoryBridge>(&flags_, core_->history_view_model(), this);
  link_ = std::make_unique<LinkBridge>(
      core_->link_view_model(), [this](const LinkTarget& target) { open_target(target); },
      [this](const QString& message) { showTransientError(message); }, this);
  auth_ = std::make_unique<AuthBridge>(core_->auth_view_model(), this);
  playback_ = std::make_unique<PlaybackBridge>(clock_, &flags_, this);
  update_ = std::make_unique<UpdateBridge>(core_->update_view_model(), this);
  // One store of pictures for the window and the desktop alike.
  artwork_ = ArtworkStore::create(core_);
  // Now playing: the media controls reach this model through the sink.
  media_sink_ = std::make_shared<MediaSink>(weak_, this);
  auto now_playing = make_now_playing();  // connects to the session bus on its own thread
  now_playing->set_raise_handler(
      [weak = weak_, this] { weak->post([this] { Q_EMIT raiseRequested(); }); });
  now_playing->attach(media_sink_);
  presence_ = std::make_unique<DesktopPresence>(
      playback_.get(), std::move(now_playing), artwork_,
      DesktopPresence::Wanted{.notify = env.notify, .idle_inhibit = env.idle_inhibit}, this);

  // The previous run's queue comes back once the session is up.
  core_->open_playback_session(
      [env] { return make_player_backend(env); },
      [weak = weak_, playback = playback_.get()](auto session, auto backend) {
        weak->post([playback, session, backend] { playback->attach(session, backend); });
      });

  connect(playback_.get(), &PlaybackBridge::failed, this, &AppModel::showTransientError);
  connect(auth_.get(), &AuthBridge::authedChanged, this, &AppModel::on_authed_changed);
  connect(library_.get(), &LibraryBridge::playlistsStored, this, &AppModel::sectionTitleChanged);
  // A refused like or repost is told where the person pressed: the banner
  // every screen shows, not the likes screen's.
  connect(likes_.get(), &ListBridge::refused, this, &AppModel::showTransientError);
  connect(reposts_.get(), &RepostsBridge::refused, this, &AppModel::showTransientError);
  connect(following_.get(), &FollowingBridge::refused, this, &AppModel::showTransientError);
  connect(library_.get(), &LibraryBridge::refused, this, &AppModel::showTransientError);
  connect(library_.get(), &LibraryBridge::openRequested, this, &AppModel::selectPlaylist);

  if (auto* app = QCoreApplication::instance()) {
    // The queue, the position and the last volume of a drag reach the disk
    // before the process ends; the window is gone by now, so waiting for
    // the writes holds nobody up. A keyring that waits on a prompt gets a
    // few seconds.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      if (auto session = playback_->session()) session->save_now();
      presence_->release_idle();
      if (!core_->settle(kExitWait)) log::get("tolvena_app")->warn("saving at exit took too long");
    });
  }
}

AppModel::~AppModel() {
  // Nothing from other threads reaches this model from here on.
  weak_->clear();
  // Before the track flags they read.
  for (auto& [id, bridge] : person_bridges_) delete bridge;
  person_bridges_.clear();
  // Saves still on their way land before the core can go.
  core_->settle(kExitWait);
}

QString AppModel::sectionTitle() const {
  switch (section()) {
    case Section::Stream:
      return QStringLiteral("Stream");
    case Section::Search:
      return QStringLiteral("Search");
    case Section::Likes:
      return QStringLiteral("Likes");
    case Section::Queue:
      return QStringLiteral("Queue");
    case Section::Following:
      return QStringLiteral("Following");
    case Section::History:
      return QStringLiteral("Recently played");
    case Section::Person: {
      const auto found = person_bridges_.find(personId());
      if (found != person_bridges_.end() && found->second->hasUser()) {
        return found->second->username();
      }
      return QStringLiteral("Profile");
    }
    case Section::Playlist:
      break;
  }
  if (auto key = parse_playlist_key_id(playlistKeyId())) {
    auto title = library_->title_of(*key);
    if (!title.isEmpty()) return title;
  }
  return QStringLiteral("Playlist");
}

void AppModel::selectSection(Section section) {
  // A playlist needs its key, a person their id.
  if (section == Section::Playlist || section == Section::Person) return;
  show(Screen{.section = static_cast<int>(section)});
}

void AppModel::selectPlaylist(const QString& key_id) {
  if (!parse_playlist_key_id(key_id)) return;
  show(Screen{.section = static_cast<int>(Section::Playlist), .key_id = key_id});
}

void AppModel::openPerson(quint64 user_id) {
  if (user_id == 0) return;
  show(Screen{.section = static_cast<int>(Section::Person), .person_id = user_id});
}

void AppModel::goBack() {
  if (nav_.back()) navigated();
}

void AppModel::goForward() {
  if (nav_.forward()) navigated();
}

void AppModel::show(Screen screen) {
  if (nav_.open(std::move(screen))) navigated();
}

void AppModel::navigated() {
  Q_EMIT sectionChanged();
  Q_EMIT sectionTitleChanged();
}

void AppModel::setShowLogin(bool show) {
  if (assign(show_login_, show)) Q_EMIT showLoginChanged();
}

PlaylistBridge* AppModel::playlistBridge(const QString& key_id) {
  auto key = parse_playlist_key_id(key_id);
  if (!key) return nullptr;
  auto& slot = playlist_bridges_[playlist_key_id(*key)];
  if (!slot) {
    slot = std::make_unique<PlaylistBridge>(&flags_, core_->playlist_view_model(*key), this);
    // Handed to QML, which must not collect it: the cache owns it.
    QQmlEngine::setObjectOwnership(slot.get(), QQmlEngine::CppOwnership);
    // Told in the banner every screen shows: an add may be made from any.
    auto* bridge = slot.get();
    connect(bridge, &ListBridge::refused, this, &AppModel::showTransientError);
    connect(bridge, &PlaylistBridge::added, this, &AppModel::showTransientNotice);
    connect(bridge, &PlaylistBridge::asked, this,
            [this, bridge](const QString& message) { Q_EMIT duplicateQuestion(bridge, message); });
    slot->refresh();
  }
  return slot.get();
}

namespace {

// The row's track of a list, or nothing.
std::vector<TrackInfo> track_of(TrackListModel* list, quint64 track_id) {
  if (list == nullptr) return {};
  const auto tracks = list->tracks();
  const auto it = std::find_if(tracks.begin(), tracks.end(),
                               [&](const TrackInfo& t) { return t.id == track_id; });
  if (it == tracks.end()) return {};
  return {*it};
}

}  // namespace

void AppModel::createPlaylist(const QString& title, bool isPublic) {
  library_->create(title, isPublic, {}, true);
}

void AppModel::createPlaylistWith(const QString& title, bool isPublic, TrackListModel* list,
                                  quint64 trackId) {
  auto tracks = track_of(list, trackId);
  if (tracks.empty()) {
    showTransientError(QStringLiteral("That track is no longer in the list."));
    return;
  }
  library_->create(title, isPublic, std::move(tracks), false);
}

void AppModel::addToPlaylist(const QString& key_id, TrackListModel* list, quint64 trackId) {
  if (!library_->owns(key_id)) {
    showTransientError(QStringLiteral("Tracks can only be added to your own playlists."));
    return;
  }
  auto tracks = track_of(list, trackId);
  if (tracks.empty()) {
    showTransientError(QStringLiteral("That track is no longer in the list."));
    return;
  }
  if (auto* bridge = playlistBridge(key_id)) bridge->add(std::move(tracks));
}

void AppModel::deletePlaylist(const QString& key_id) {
  const auto key = parse_playlist_key_id(key_id);
  const auto* user = key ? std::get_if<playlist_key::user>(&*key) : nullptr;
  if (user == nullptr || !library_->delete_playlist(user->id)) {
    showTransientError(QStringLiteral("Only your own playlists can be deleted."));
    return;
  }
  // Every way back to it goes with it: the window shows the screen before.
  const auto id = user->id;
  const bool moved = nav_.drop(
      [id](const Screen& screen) {
        if (screen.section != static_cast<int>(Section::Playlist)) return false;
        const auto shown = parse_playlist_key_id(screen.key_id);
        const auto* u = shown ? std::get_if<playlist_key::user>(&*shown) : nullptr;
        return u != nullptr && u->id == id;
      },
      Screen{.section = static_cast<int>(Section::Stream)});
  if (moved) navigated();
}

bool AppModel::ownsPlaylist(const QString& key_id) const {
  return library_->owns(key_id);
}

void AppModel::with_playlist_tracks(const QString& key_id, std::function<void(TrackList)> with,
                                    std::function<void()> otherwise) {
  auto* bridge = playlistBridge(key_id);
  if (bridge == nullptr) {
    if (otherwise) otherwise();
    return;
  }
  if (!bridge->loading() && bridge->tracks()->count() > 0) {
    with(bridge->tracks()->tracks());
    return;
  }
  // Once its load ends; a load that fails or finds nothing queues nothing.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = connect(bridge, &ListBridge::loadingChanged, this, [bridge, once, with, otherwise] {
    if (bridge->loading()) return;
    disconnect(*once);
    if (bridge->tracks()->count() > 0) {
      with(bridge->tracks()->tracks());
    } else if (otherwise) {
      otherwise();
    }
  });
  if (!bridge->loading()) bridge->refresh();
}

PersonBridge* AppModel::personBridge(quint64 user_id) {
  if (user_id == 0) return nullptr;
  std::erase(person_order_, user_id);
  person_order_.push_back(user_id);
  auto& slot = person_bridges_[user_id];
  if (slot == nullptr) {
    slot = new PersonBridge(&flags_, following_.get(), core_->person_view_model(user_id), this);
    // Handed to QML, which must not collect it: this model owns it.
    QQmlEngine::setObjectOwnership(slot, QQmlEngine::CppOwnership);
    connect(slot, &PersonBridge::userChanged, this, [this, user_id] {
      if (section() == Section::Person && personId() == user_id) Q_EMIT sectionTitleChanged();
    });
    slot->refresh();
  } else if (!slot->hasUser() && !slot->loading()) {
    // Shown again after its profile failed to load: another try.
    slot->refresh();
  }
  auto* bridge = slot;
  while (person_order_.size() > kMaxPersonBridges) {
    const auto oldest = person_order_.front();
    person_order_.erase(person_order_.begin());
    const auto found = person_bridges_.find(oldest);
    found->second->deleteLater();
    person_bridges_.erase(found);
  }
  return bridge;
}

void AppModel::playNextPlaylist(const QString& key_id) {
  with_playlist_tracks(key_id,
                       [this](TrackList tracks) { playback_->play_next(std::move(tracks)); });
}

void AppModel::addPlaylistToQueue(const QString& key_id) {
  with_playlist_tracks(key_id,
                       [this](TrackList tracks) { playback_->add_to_queue(std::move(tracks)); });
}

void AppModel::openLink(const QString& text) {
  link_->open(text);
}

bool AppModel::isLink(const QString& text) const {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(QRegularExpression(QStringLiteral("\\s")))) {
    return false;
  }
  if (trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
      trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
    return true;
  }
  return parse_service_link(trimmed.toStdString(), core_->hosts()).has_value();
}

QString AppModel::clipboardLink() const {
  const QString text = QGuiApplication::clipboard()->text().trimmed();
  return isLink(text) ? text : QString();
}

void AppModel::openTextLink(const QString& url) {
  // Styled text may hand the address over as it was written in its markup.
  QString address = url;
  address.replace(QLatin1String("&amp;"), QLatin1String("&"));
  if (parse_service_link(address.toStdString(), core_->hosts())) {
    openLink(address);
  } else {
    Desktop::openUrl(address);
  }
}

void AppModel::open_target(const LinkTarget& target) {
  std::visit(Overloaded{
                 [&](const link_target::person& p) { openPerson(p.user.id); },
                 [&](const link_target::playlist& p) { selectPlaylist(key_id_of(p.info)); },
                 [&](const link_target::track& t) {
                   const TrackList alone(std::vector<TrackInfo>{t.info});
                   auto play_alone = [this, alone, id = t.info.id, start = t.startMs] {
                     playback_->play_tracks(alone, id, start);
                   };
                   if (!t.in) {
                     play_alone();
                     return;
                   }
                   // Shared from a playlist: the playlist shows, and plays from the
                   // track; the track alone when the playlist does not hold it.
                   const auto key = key_id_of(*t.in);
                   selectPlaylist(key);
                   with_playlist_tracks(
                       key,
                       [this, play_alone, id = t.info.id, start = t.startMs](TrackList tracks) {
                         const bool listed =
                             std::any_of(tracks.begin(), tracks.end(),
                                         [&](const TrackInfo& x) { return x.id == id; });
                         if (listed) {
                           playback_->play_tracks(std::move(tracks), id, start);
                         } else {
                           play_alone();
                         }
                       },
                       play_alone);
                 },
             },
             target);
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
  show_transient(message, true);
}

void AppModel::showTransientNotice(const QString& message) {
  show_transient(message, false);
}

void AppModel::show_transient(const QString& message, bool error) {
  transient_error_ = message;
  transient_is_error_ = error;
  const auto generation = ++error_gen_;
  Q_EMIT transientErrorChanged();
  error_timer_ = clock_.start(kErrorAutoDismiss, false, [this, generation] {
    if (error_gen_ != generation) return;  // a newer message owns the banner
    transient_error_.reset();
    Q_EMIT transientErrorChanged();
  });
}

void AppModel::handleMediaCommand(const MediaCommand& cmd) {
  std::visit(
      Overloaded{
          [&](const media_command::seekMs& c) { playback_->seek(static_cast<double>(c.ms)); },
          [&](const media_command::setVolume& c) {
            playback_->control(player_cmd::setVolume{c.volume});
          },
          // The desktop's "play" is a toggle.
          [&](const media_command::play&) { playback_->control(player_cmd::togglePlay{}); },
          [&](const media_command::pause&) { playback_->control(player_cmd::pause{}); },
          [&](const media_command::togglePlay&) { playback_->control(player_cmd::togglePlay{}); },
          [&](const media_command::stop&) { playback_->control(player_cmd::stop{}); },
          [&](const media_command::next&) { playback_->next(); },
          [&](const media_command::previous&) { playback_->previous(); },
          [&](const media_command::setShuffle& c) { playback_->setShuffle(c.on); },
          [&](const media_command::setLoop& c) {
            playback_->set_repeat(c.loop == LoopStatus::track      ? Repeat::one
                                  : c.loop == LoopStatus::playlist ? Repeat::all
                                                                   : Repeat::off);
          },
      },
      cmd);
}

void AppModel::on_authed_changed() {
  if (auth_->authed()) {
    // Playlists opened before a sign-out were emptied then: load them again,
    // and the pages of people that could not load while signed out.
    for (auto& [key, bridge] : playlist_bridges_) {
      if (bridge->tracks()->count() == 0 && !bridge->loading()) bridge->refresh();
    }
    for (auto& [id, bridge] : person_bridges_) {
      if (!bridge->hasUser() && !bridge->loading()) bridge->refresh();
    }
    return;
  }
  // Nothing of the last account's lists stays on screen after a sign-out.
  stream_->vm()->forget();
  likes_->vm()->forget();
  reposts_->vm()->forget();
  library_->vm()->forget();
  following_->vm()->forget();
  for (auto& [key, bridge] : playlist_bridges_) bridge->vm()->forget();
}

}  // namespace tolvena::app
