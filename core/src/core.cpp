/*
 * Builds and owns the core's shared machinery: two worker threads, a one-thread runtime for
 * keychain calls, a strand that runs file writes in order, the HTTP engine and the credential
 * store. The API client is built lazily by api() under an async mutex. Every credential change
 * takes that same mutex, so a sign-in or sign-out asked from any thread is applied before the next
 * use of the client. View models and sessions take a shared pointer to the core through
 * shared_from_this, so the core must be owned by a shared pointer, as create() arranges.
 */
#include "tolvena/core/core.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/playback/session.hpp"
#include "tolvena/core/update/manifest.hpp"
#include "tolvena/core/viewmodel/auth.hpp"
#include "tolvena/core/viewmodel/following.hpp"
#include "tolvena/core/viewmodel/history.hpp"
#include "tolvena/core/viewmodel/library.hpp"
#include "tolvena/core/viewmodel/link.hpp"
#include "tolvena/core/viewmodel/person.hpp"
#include "tolvena/core/viewmodel/player.hpp"
#include "tolvena/core/viewmodel/relations.hpp"
#include "tolvena/core/viewmodel/search.hpp"
#include "tolvena/core/viewmodel/stream.hpp"
#include "tolvena/core/viewmodel/update.hpp"
#include "tolvena/log.hpp"
#include "tolvena/pal/factories.hpp"
#include "trackwire/http/curl_adapter.hpp"

namespace tolvena {

namespace {
constexpr int kWorkerThreads = 2;
constexpr const char* kWorkerName = "tolvena-core";

const auto& logger() {
  static const auto log = log::get("tolvena_core::viewmodel::core");
  return log;
}
}  // namespace

// An absent or unreadable request delay becomes zero, which means no delay between requests.
Core::Core(const Environment& env)
    : runtime_(kWorkerThreads, kWorkerName),
      keychain_runtime_(1, "tolvena-keys"),
      files_(asio::make_strand(runtime_.executor())),
      engine_(std::make_shared<trackwire::http::Engine>(env.ca_bundle)),
      hosts_(trackwire::Hosts::from(env)),
      request_delay_(trackwire::http::request_delay(
                         env.request_delay_ms ? env.request_delay_ms->c_str() : nullptr)
                         .value_or(std::chrono::milliseconds::zero())),
      config_files_(env.config_dir),
      data_files_(env.data_dir),
      credential_store_(make_keychain_backend(env)),
      update_url_(update::manifest_url(env.update_url)),
      cache_dir_(env.cache_dir) {}

// Order matters here. The engine's transfers stop first, then both runtimes are stopped, and only
// then are their threads joined.
Core::~Core() {
  // Transfers still in flight are abandoned before the runtime they would
  // resume on goes away.
  engine_->shutdown();
  // A credential read hands its result back to the workers from the
  // keychain's thread: every thread ends before either context goes.
  runtime_.stop();
  keychain_runtime_.stop();
  runtime_.join();
  keychain_runtime_.join();
}

std::shared_ptr<Core> Core::create(const Environment& env) {
  // playlist_writes_ needs a shared pointer to the core, so it is made here once one exists, not
  // in the constructor.
  auto core = std::shared_ptr<Core>(new Core(env));
  core->playlist_writes_ = std::make_shared<PlaylistWrites>(core);
  return core;
}

void Core::write_files(std::function<void()> work) const {
  // The strand runs the posted writes one at a time, in the order they were posted.
  asio::post(files_, std::move(work));
}

// Posts a marker to the file strand and to the keychain runtime, and waits for both. True means
// everything queued on them earlier has run. Both waits share one deadline: with a limit of 500
// ms, the second wait gets whatever the first one leaves.
bool Core::settle(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto reached = [](auto executor) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    asio::post(executor, [done] { done->set_value(); });
    return future;
  };
  auto files = reached(files_);
  auto keys = reached(keychain_runtime_.executor());
  return files.wait_until(deadline) == std::future_status::ready &&
         keys.wait_until(deadline) == std::future_status::ready;
}

asio::awaitable<std::optional<Credentials>> Core::read_credentials() {
  auto read = [this]() -> asio::awaitable<std::optional<Credentials>> {
    co_return credential_store_.load();
  };
  // The keychain read runs on its own thread so that it cannot block the workers. The caller
  // resumes on its own executor with the result.
  co_return co_await asio::co_spawn(keychain_runtime_.executor(), read, asio::use_awaitable);
}

asio::awaitable<Result<std::shared_ptr<SoundCloud>>> Core::api() {
  // The guard is held to the end of the function, including the build below, so concurrent callers
  // wait and then share the one client.
  auto guard = co_await api_mutex_.lock();
  // Credentials asked for just now are applied first, so a sign-out that was just asked is not
  // overtaken by a stale client.
  co_await apply_asked_credentials();
  if (api_) co_return api_;
  if (!credentials_known_) {
    // Until a token is found or given, each need looks again: a keyring
    // locked at start may be open now.
    if (auto stored = co_await read_credentials()) {
      authorization_->set(std::move(stored->token));
      cookies_ = std::move(stored->cookies);
      credentials_known_ = true;
    }
  }
  // No token gives a signed_out error, and nothing is built.
  if (!authorization_->signed_in())
    co_return std::unexpected(Error("not signed in", ErrorKind::signed_out));
  // The lock is held across the build, so concurrent callers share one client.
  auto built =
      co_await SoundCloud::create(engine_, hosts_, authorization_, cookies_, request_delay_);
  if (!built) {
    // Building includes network discovery: offline, report it and let the
    // next call try again rather than ending the process.
    logger()->error("core: failed to build SoundCloud client: {}", built.error().chain());
    co_return std::unexpected(built.error());
  }
  // Kept and returned by later calls until a sign-out drops it.
  api_ = std::move(*built);
  co_return api_;
}

// May be called from any thread. Only the latest request is kept: two calls before the task runs
// leave the first overwritten, the first task applies the second, and the second task finds
// nothing new.
void Core::use_credentials(std::optional<Credentials> credentials) {
  {
    std::lock_guard lock(asked_mutex_);
    asked_credentials_ = std::move(credentials);
  }
  spawn(use_task(shared_from_this()));
}

void Core::use_stored_credentials(Credentials credentials) {
  spawn(use_stored_task(shared_from_this(), std::move(credentials)));
}

// A stored set only counts when nothing has been given or read yet. A sign-in or sign-out applied
// just above therefore wins.
asio::awaitable<void> Core::use_stored_task(std::shared_ptr<Core> self, Credentials credentials) {
  auto guard = co_await self->api_mutex_.lock();
  co_await self->apply_asked_credentials();
  if (self->credentials_known_) co_return;  // given or read already
  self->credentials_known_ = true;
  self->authorization_->set(std::move(credentials.token));
  self->cookies_ = std::move(credentials.cookies);
  logger()->debug("core: stored credentials in use");
}

asio::awaitable<void> Core::use_task(std::shared_ptr<Core> self) {
  auto guard = co_await self->api_mutex_.lock();
  co_await self->apply_asked_credentials();
}

asio::awaitable<void> Core::apply_asked_credentials() {
  // Two layers: an empty outer optional means nothing was asked, and an empty inner one means sign
  // out.
  std::optional<std::optional<Credentials>> asked;
  {
    std::lock_guard lock(asked_mutex_);
    asked = std::exchange(asked_credentials_, std::nullopt);
  }
  if (!asked) co_return;  // nothing new since the last change
  auto credentials = std::move(*asked);
  // Set even for a sign-out, so api() will not then read the keychain and sign back in.
  credentials_known_ = true;
  if (!credentials) {
    authorization_->set(std::nullopt);
    cookies_.clear();
    api_.reset();
    logger()->info("core: credentials cleared, client dropped");
    co_return;
  }
  authorization_->set(std::move(credentials->token));
  cookies_ = std::move(credentials->cookies);
  // With no live client, the next api() call builds one from these.
  if (!api_) {
    logger()->debug("core: credentials in use (no live client yet)");
    co_return;
  }
  // A live client is kept and brought up to date in place. A failed id refresh is only logged.
  co_await api_->follow_sign_in(cookies_);
  // A new sign-in starts with a fresh client id: the one in use may be the
  // retired one that made the person sign in again.
  auto id = co_await api_->refresh_client_id();
  if (!id) logger()->warn("core: client id not refreshed: {}", id.error().chain());
  logger()->info("core: credentials in use on the live client");
}

std::shared_ptr<AuthViewModel> Core::auth_view_model() {
  auto vm = std::make_shared<AuthViewModel>(shared_from_this());
  vm->load();
  return vm;
}

std::shared_ptr<StreamViewModel> Core::stream_view_model() {
  return std::make_shared<StreamViewModel>(shared_from_this());
}

std::shared_ptr<LikesViewModel> Core::likes_view_model() {
  return std::make_shared<LikesViewModel>(shared_from_this());
}

std::shared_ptr<RepostsViewModel> Core::reposts_view_model() {
  return std::make_shared<RepostsViewModel>(shared_from_this());
}

std::shared_ptr<SearchViewModel> Core::search_view_model() {
  return std::make_shared<SearchViewModel>(shared_from_this());
}

std::shared_ptr<LibraryViewModel> Core::library_view_model() {
  auto vm = std::make_shared<LibraryViewModel>(shared_from_this());
  // Registered so that playlist writes made elsewhere reach this library view.
  playlist_writes_->listen(vm);
  return vm;
}

std::shared_ptr<PlaylistViewModel> Core::playlist_view_model(PlaylistKey key) {
  return std::make_shared<PlaylistViewModel>(shared_from_this(), std::move(key));
}

std::shared_ptr<PlayerViewModel> Core::player_view_model(std::shared_ptr<PlayerBackend> backend) {
  return PlayerViewModel::create(shared_from_this(), std::move(backend));
}

std::shared_ptr<UpdateViewModel> Core::update_view_model() {
  return std::make_shared<UpdateViewModel>(shared_from_this());
}

std::shared_ptr<PersonViewModel> Core::person_view_model(std::uint64_t user_id) {
  return std::make_shared<PersonViewModel>(shared_from_this(), user_id);
}

std::shared_ptr<FollowingViewModel> Core::following_view_model() {
  return std::make_shared<FollowingViewModel>(shared_from_this());
}

std::shared_ptr<LinkViewModel> Core::link_view_model() {
  return std::make_shared<LinkViewModel>(shared_from_this());
}

std::shared_ptr<HistoryViewModel> Core::history_view_model() {
  // One history view model is shared while anyone holds it. The weak reference lets it go when the
  // last holder drops it, and the mutex stops two callers from making two.
  std::lock_guard lock(history_mutex_);
  if (auto alive = history_.lock()) return alive;
  auto history = std::make_shared<HistoryViewModel>(shared_from_this());
  history->load();
  history_ = history;
  return history;
}

std::shared_ptr<PlaybackSession> Core::playback_session(std::shared_ptr<PlayerBackend> backend) {
  return PlaybackSession::create(shared_from_this(), std::move(backend));
}

void Core::open_playback_session(std::function<std::shared_ptr<PlayerBackend>()> make_backend,
                                 SessionReady ready) {
  // Runs on a worker. The weak pointer means a core already being destroyed is not kept alive, and
  // the work is skipped.
  asio::post(runtime_.executor(), [weak = weak_from_this(), make_backend = std::move(make_backend),
                                   ready = std::move(ready)] {
    auto self = weak.lock();
    if (!self) return;
    auto backend = make_backend();
    auto session = self->playback_session(backend);
    // The session is restored before it is handed over, along with the backend made here on the
    // worker.
    session->restore();
    ready(std::move(session), std::move(backend));
  });
}

}  // namespace tolvena
