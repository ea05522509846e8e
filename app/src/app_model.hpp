#pragma once
// The shell's root: it makes the one `Core` and a bridge per view model,
// wires the desktop's media controls and presence to the playback bridge,
// and holds the shell's own state (the screens gone through, the sign-in
// sheet flag, a self-clearing message, the playlist and person bridges). It
// opens what a link names. What plays is the playback session's business.
// Main thread only.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>

#include "auth_bridge.hpp"
#include "clock.hpp"
#include "desktop_presence.hpp"
#include "following_bridge.hpp"
#include "history_bridge.hpp"
#include "library_bridge.hpp"
#include "link_bridge.hpp"
#include "list_bridge.hpp"
#include "navigation.hpp"
#include "person_bridge.hpp"
#include "playback_bridge.hpp"
#include "playlist_bridge.hpp"
#include "reposts_bridge.hpp"
#include "search_bridge.hpp"
#include "tolvena/core/artwork/artwork_store.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/environment.hpp"
#include "tolvena/pal/factories.hpp"
#include "track_flags.hpp"
#include "update_bridge.hpp"
#include "weak_main.hpp"

namespace tolvena::app {

class AppModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(Section section READ section NOTIFY sectionChanged)
  Q_PROPERTY(QString playlistKeyId READ playlistKeyId NOTIFY sectionChanged)
  Q_PROPERTY(quint64 personId READ personId NOTIFY sectionChanged)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY sectionChanged)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY sectionChanged)
  Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionTitleChanged)
  Q_PROPERTY(bool showLogin READ showLogin WRITE setShowLogin NOTIFY showLoginChanged)
  Q_PROPERTY(QString transientError READ transientError NOTIFY transientErrorChanged)
  // Whether the transient line tells of a failure (else of something done).
  Q_PROPERTY(bool transientIsError READ transientIsError NOTIFY transientErrorChanged)
  Q_PROPERTY(tolvena::app::ListBridge* stream READ stream CONSTANT)
  Q_PROPERTY(tolvena::app::SearchBridge* search READ search CONSTANT)
  Q_PROPERTY(tolvena::app::ListBridge* likes READ likes CONSTANT)
  Q_PROPERTY(tolvena::app::RepostsBridge* reposts READ reposts CONSTANT)
  Q_PROPERTY(tolvena::app::LibraryBridge* library READ library CONSTANT)
  Q_PROPERTY(tolvena::app::FollowingBridge* following READ following CONSTANT)
  Q_PROPERTY(tolvena::app::HistoryBridge* history READ history CONSTANT)
  Q_PROPERTY(tolvena::app::LinkBridge* link READ link CONSTANT)
  Q_PROPERTY(tolvena::app::AuthBridge* auth READ auth CONSTANT)
  Q_PROPERTY(tolvena::app::PlaybackBridge* playback READ playback CONSTANT)
  Q_PROPERTY(tolvena::app::UpdateBridge* update READ update CONSTANT)
  // What the sign-in sheet needs: the service's web origin, and a PEM file
  // of authorities trusted besides the system's (empty for none).
  Q_PROPERTY(QUrl signInOrigin READ signInOrigin CONSTANT)
  Q_PROPERTY(QString extraAuthorities READ extraAuthorities CONSTANT)

 public:
  enum class Section { Stream, Search, Likes, Queue, Playlist, Person, Following, History };
  Q_ENUM(Section)

  // How long a transient error stays on screen after its last message.
  static constexpr std::chrono::milliseconds kErrorAutoDismiss{5000};
  // Person bridges kept for going back; the one used longest ago goes first.
  static constexpr std::size_t kMaxPersonBridges = 20;

  // Builds everything in order, with the settings `env` holds. `clock` must
  // outlive the model.
  explicit AppModel(const Environment& env, Clock& clock = system_clock(),
                    QObject* parent = nullptr);
  ~AppModel() override;

  Section section() const { return static_cast<Section>(nav_.current().section); }
  QString playlistKeyId() const { return nav_.current().key_id; }
  quint64 personId() const { return nav_.current().person_id; }
  bool canGoBack() const { return nav_.can_go_back(); }
  bool canGoForward() const { return nav_.can_go_forward(); }
  QString sectionTitle() const;
  bool showLogin() const { return show_login_; }
  void setShowLogin(bool show);
  QString transientError() const { return transient_error_.value_or(QString()); }
  bool transientIsError() const { return transient_is_error_; }
  QUrl signInOrigin() const { return QUrl(QString::fromStdString(core_->hosts().web_origin)); }
  QString extraAuthorities() const { return extra_authorities_; }

  ListBridge* stream() { return stream_.get(); }
  SearchBridge* search() { return search_.get(); }
  ListBridge* likes() { return likes_.get(); }
  RepostsBridge* reposts() { return reposts_.get(); }
  LibraryBridge* library() { return library_.get(); }
  FollowingBridge* following() { return following_.get(); }
  HistoryBridge* history() { return history_.get(); }
  LinkBridge* link() { return link_.get(); }
  AuthBridge* auth() { return auth_.get(); }
  PlaybackBridge* playback() { return playback_.get(); }
  UpdateBridge* update() { return update_.get(); }
  const std::shared_ptr<Core>& core() const { return core_; }
  // The pictures the window and the desktop show.
  const std::shared_ptr<ArtworkStore>& artwork() const { return artwork_; }

  // The screen shown: a section of the sidebar, a playlist named by its key
  // id, a person by their id (0 names nobody). Each goes into the history.
  Q_INVOKABLE void selectSection(tolvena::app::AppModel::Section section);
  Q_INVOKABLE void selectPlaylist(const QString& key_id);
  Q_INVOKABLE void openPerson(quint64 user_id);
  // Through the screens gone through (Alt+Left, Alt+Right, the mouse's back
  // and forward buttons, the header's Back).
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void goForward();

  // The cached bridge of a person, made (and loading) on first use; null for 0.
  Q_INVOKABLE tolvena::app::PersonBridge* personBridge(quint64 user_id);

  // The cached bridge of a playlist, made (and loading) on first use. Null
  // for a key id that names no playlist. One bridge, and one view model,
  // per playlist while the model lives, so that its writes stay in order.
  Q_INVOKABLE tolvena::app::PlaylistBridge* playlistBridge(const QString& key_id);

  // The person's own playlists. "New Playlist…" in the sidebar or the menu
  // makes an empty one and opens it once made; from a row's menu it holds
  // that row's track, and the window stays. A bad title is told in the
  // banner.
  Q_INVOKABLE void createPlaylist(const QString& title, bool isPublic);
  Q_INVOKABLE void createPlaylistWith(const QString& title, bool isPublic,
                                      tolvena::app::TrackListModel* list, quint64 trackId);
  // Adds a row's track to a playlist (one of the person's own), loading it
  // first when it has not been.
  Q_INVOKABLE void addToPlaylist(const QString& key_id, tolvena::app::TrackListModel* list,
                                 quint64 trackId);
  // Deletes one of the person's own playlists; the window leaves it at once.
  Q_INVOKABLE void deletePlaylist(const QString& key_id);
  Q_INVOKABLE bool ownsPlaylist(const QString& key_id) const;

  // A playlist of the sidebar, loaded first when it has not been: all of
  // it right after the current track, or after the person's last one.
  Q_INVOKABLE void playNextPlaylist(const QString& key_id);
  Q_INVOKABLE void addPlaylistToQueue(const QString& key_id);

  // Opens what a link of the service names: a track plays (within the
  // playlist it was shared from, when there is one), a playlist or a
  // person's page shows. Anything else is told in the transient banner.
  Q_INVOKABLE void openLink(const QString& text);
  // Whether a text is a link and nothing else: a web address, or an address
  // of the service without its scheme. Other sites' count, to be told why not.
  Q_INVOKABLE bool isLink(const QString& text) const;
  // The clipboard's text when it is a link; else empty.
  Q_INVOKABLE QString clipboardLink() const;
  // A link in a person's description: the service's opens here, any other
  // web address in the browser.
  Q_INVOKABLE void openTextLink(const QString& url);
  // What an opened link named.
  void open_target(const LinkTarget& target);

  // Context menu addresses and the clipboard.
  Q_INVOKABLE QString trackLink(quint64 track_id) const;
  Q_INVOKABLE QString playlistLink(const QString& key_id) const;
  Q_INVOKABLE void copyToClipboard(const QString& text) const;

  // A refused change is reported in the transient banner, which every
  // screen shows, naming `title`.
  Q_INVOKABLE void toggleLike(quint64 track_id, bool desired, const QString& title = {});
  Q_INVOKABLE void toggleRepost(quint64 track_id, bool desired, const QString& title = {});
  Q_INVOKABLE void signOut();

  void showTransientError(const QString& message);
  // Something done, told the same way, not as a failure.
  void showTransientNotice(const QString& message);
  void handleMediaCommand(const MediaCommand& cmd);

 signals:
  void sectionChanged();
  void sectionTitleChanged();
  void showLoginChanged();
  void transientErrorChanged();
  // The desktop asked for the main window (MPRIS Raise).
  void raiseRequested();
  // A playlist asks whether to add tracks it holds already; the answer
  // goes to `playlist->answerQuestion`.
  void duplicateQuestion(tolvena::app::PlaylistBridge* playlist, const QString& message);

 private:
  void on_authed_changed();
  // Runs `with` on a playlist's tracks once they are loaded, or `otherwise`
  // when the load fails or finds nothing.
  void with_playlist_tracks(const QString& key_id, std::function<void(TrackList)> with,
                            std::function<void()> otherwise = {});
  void show_transient(const QString& message, bool error);
  // Shows `screen`, unless it is shown already.
  void show(Screen screen);
  // The screen changed: its title and the way back with it.
  void navigated();

  static constexpr std::chrono::seconds kExitWait{5};
  Clock& clock_;
  std::shared_ptr<WeakMain> weak_;
  std::shared_ptr<Core> core_;
  std::shared_ptr<ArtworkStore> artwork_;
  TrackFlags flags_;

  std::unique_ptr<StreamBridge> stream_;
  std::unique_ptr<SearchBridge> search_;
  std::unique_ptr<LikesBridge> likes_;
  std::unique_ptr<RepostsBridge> reposts_;
  std::unique_ptr<LibraryBridge> library_;
  std::unique_ptr<FollowingBridge> following_;
  std::unique_ptr<HistoryBridge> history_;
  std::unique_ptr<LinkBridge> link_;
  std::unique_ptr<AuthBridge> auth_;
  std::unique_ptr<PlaybackBridge> playback_;
  std::unique_ptr<UpdateBridge> update_;
  std::map<QString, std::unique_ptr<PlaylistBridge>> playlist_bridges_;
  // Children of this model; one evicted is deleted later, as a screen
  // going away may still read it in this turn of the event loop.
  std::map<std::uint64_t, PersonBridge*> person_bridges_;
  std::vector<std::uint64_t> person_order_;  // the last used last

  QString extra_authorities_;
  Navigation nav_{Screen{.section = static_cast<int>(Section::Stream)}};
  bool show_login_ = false;
  std::optional<QString> transient_error_;
  bool transient_is_error_ = true;
  std::uint64_t error_gen_ = 0;
  std::unique_ptr<Timer> error_timer_;
  std::unique_ptr<DesktopPresence> presence_;
  std::shared_ptr<MediaCommandSink> media_sink_;
};

}  // namespace tolvena::app
