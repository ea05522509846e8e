#pragma once
// The root object of the core library: it owns the worker runtime and the HTTP
// engine, holds the slot for the one shared service client,
// and hands out the view models. The shell constructs exactly one and holds it
// by shared pointer.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tolvena/core/async_mutex.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/list_types.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/runtime.hpp"
#include "tolvena/credentials.hpp"
#include "tolvena/environment.hpp"
#include "tolvena/error.hpp"
#include "trackwire/client/authorization.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/engine.hpp"

namespace tolvena {

class SoundCloud;
class AuthViewModel;
class StreamViewModel;
class LikesViewModel;
class RepostsViewModel;
class SearchViewModel;
class LibraryViewModel;
class PlaylistViewModel;
class PlayerViewModel;
class UpdateViewModel;
class PlayerBackend;
class PlaybackSession;
class PersonViewModel;
class FollowingViewModel;
class LinkViewModel;
class HistoryViewModel;
class PlaylistWrites;

class Core : public std::enable_shared_from_this<Core> {
 public:
  // Starts two worker threads named "tolvena-core" (the program installs
  // logging before, see `log::install`). Reads no credential and makes no
  // request. Takes from `env` the service's origins, the extra certificate
  // authorities, the request delay, the release manifest's address and the
  // folders; the credential store is the platform's for `env`.
  static std::shared_ptr<Core> create(const Environment& env);
  ~Core();

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const Runtime& runtime() const { return runtime_; }
  void spawn(asio::awaitable<void> task) const { runtime_.spawn(std::move(task)); }
  // The credential store's one thread: the Secret Service is D-Bus and may
  // wait on an unlock prompt, so its work never holds up the workers.
  asio::any_io_executor keychain_executor() const { return keychain_runtime_.executor(); }
  // Runs `work` (a file write) on the workers, one at a time and in order.
  void write_files(std::function<void()> work) const;
  // Waits until the file and credential work asked for so far is done, or
  // `limit` has passed; true when it is done. Only at exit, never on a worker.
  bool settle(std::chrono::milliseconds limit) const;
  const std::shared_ptr<trackwire::http::Engine>& engine() const { return engine_; }
  const trackwire::Hosts& hosts() const { return hosts_; }
  // state.json and settings.json in the config folder.
  const persistence::Store& config_files() const { return config_files_; }
  // history.json in the data folder.
  const persistence::Store& data_files() const { return data_files_; }
  // Used on the keychain's thread only.
  const auth::CredentialStore& credential_store() const { return credential_store_; }
  // The release manifest to check for updates.
  const std::string& update_url() const { return update_url_; }
  // Where downloaded pictures are kept; none when no cache folder is known.
  const std::optional<std::filesystem::path>& cache_dir() const { return cache_dir_; }

  // The shared service client, built on first need from the credentials in
  // use (read from the store the first time); never null. Without a token
  // the error's kind is `signed_out`; any other error means the client could
  // not be built (it is logged; the slot stays empty, so the next call tries
  // again).
  asio::awaitable<Result<std::shared_ptr<SoundCloud>>> api();

  // Signing in (credentials) or out (nothing): the token holder and the
  // client follow in order, the client in place when it is built, dropped on
  // sign-out. The caller keeps the store. Returns at once.
  void use_credentials(std::optional<Credentials> credentials);
  // Credentials read from the store: used only while none are known yet, so
  // that the client need not read the store again. Returns at once.
  void use_stored_credentials(Credentials credentials);

  // Each accessor makes a new, independent view model bound to this core.
  // The auth view model starts "signed out" and publishes what the
  // credential store holds once it has been read on the keychain's thread.
  std::shared_ptr<AuthViewModel> auth_view_model();
  std::shared_ptr<StreamViewModel> stream_view_model();
  std::shared_ptr<LikesViewModel> likes_view_model();
  std::shared_ptr<RepostsViewModel> reposts_view_model();
  std::shared_ptr<SearchViewModel> search_view_model();
  std::shared_ptr<LibraryViewModel> library_view_model();
  std::shared_ptr<PlaylistViewModel> playlist_view_model(PlaylistKey key);
  std::shared_ptr<PlayerViewModel> player_view_model(std::shared_ptr<PlayerBackend> backend);
  std::shared_ptr<UpdateViewModel> update_view_model();
  std::shared_ptr<PersonViewModel> person_view_model(std::uint64_t user_id);
  std::shared_ptr<FollowingViewModel> following_view_model();
  std::shared_ptr<LinkViewModel> link_view_model();
  // Not a new one while one lives: the history the playback session records
  // into and the shell shows; a new one reads the kept file.
  std::shared_ptr<HistoryViewModel> history_view_model();

  // The writes to the person's own playlists, in order per playlist.
  PlaylistWrites& playlist_writes() const { return *playlist_writes_; }

  // What plays: the queue and the player on `backend` together; it keeps
  // the queue across restarts (see `PlaybackSession::restore`). Reads the
  // settings: on the workers, or through `open_playback_session`.
  std::shared_ptr<PlaybackSession> playback_session(std::shared_ptr<PlayerBackend> backend);
  // Returns at once. On a worker: makes the audio backend with
  // `make_backend` (starting the audio system takes a while), the session on
  // it with the saved settings, starts bringing the previous run's queue
  // back, and hands both to `ready` on that worker.
  using SessionReady =
      std::function<void(std::shared_ptr<PlaybackSession>, std::shared_ptr<PlayerBackend>)>;
  void open_playback_session(std::function<std::shared_ptr<PlayerBackend>()> make_backend,
                             SessionReady ready);

 private:
  explicit Core(const Environment& env);
  // Reads the credential store on a thread of its own: the Secret Service is
  // D-Bus and may prompt, and the workers stay free meanwhile. An expired
  // token is cleared first.
  asio::awaitable<std::optional<Credentials>> read_credentials();
  static asio::awaitable<void> use_task(std::shared_ptr<Core> self);
  // With api_mutex_ held: puts the credentials asked for last in use, if
  // any were asked for since.
  asio::awaitable<void> apply_asked_credentials();
  static asio::awaitable<void> use_stored_task(std::shared_ptr<Core> self, Credentials credentials);

  Runtime runtime_;
  Runtime keychain_runtime_;  // one thread for the credential store
  asio::strand<asio::any_io_executor> files_;
  std::shared_ptr<trackwire::http::Engine> engine_;
  trackwire::Hosts hosts_;
  std::chrono::milliseconds request_delay_;
  persistence::Store config_files_;
  persistence::Store data_files_;
  std::mutex history_mutex_;
  // Weak: the history holds the core, and lives while someone shows or
  // records into it. Guarded by history_mutex_.
  std::weak_ptr<HistoryViewModel> history_;
  std::shared_ptr<PlaylistWrites> playlist_writes_;  // set once, by `create`
  auth::CredentialStore credential_store_;
  std::string update_url_;
  std::optional<std::filesystem::path> cache_dir_;
  // The one holder of the token; every request to the API takes it from here.
  std::shared_ptr<trackwire::Authorization> authorization_ =
      std::make_shared<trackwire::Authorization>(hosts_.api_base);
  AsyncMutex api_mutex_;
  // Guarded by api_mutex_: the client, and the sign-in cookies it is built
  // with. Once credentials are in use (found in the store, or given), the
  // store is not read again.
  std::shared_ptr<SoundCloud> api_;
  std::vector<CookieRecord> cookies_;
  bool credentials_known_ = false;
  // The sign-in or sign-out asked for last and not yet in use. Whoever takes
  // api_mutex_ next puts it in use first, so that a request made right
  // after a sign-in never goes out signed out.
  std::mutex asked_mutex_;
  std::optional<std::optional<Credentials>> asked_credentials_;
};

}  // namespace tolvena
