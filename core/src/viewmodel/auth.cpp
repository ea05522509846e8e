#include "tolvena/core/viewmodel/auth.hpp"

#include <boost/asio/post.hpp>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::viewmodel::auth");
  return log;
}

}  // namespace

AuthViewModel::AuthViewModel(std::shared_ptr<Core> core) : ViewModelBase(std::move(core), {}) {}

void AuthViewModel::load() {
  asio::post(core()->keychain_executor(), [self = shared_from_this()] {
    auto stored = self->core()->credential_store().load();
    // One read serves both: the client takes what was found instead of
    // reading the store again.
    if (stored) self->core()->use_stored_credentials(*stored);
    self->update([&](AuthState& s) {
      s.loaded = true;
      s.authed = stored.has_value();
      s.tokenExpiresRfc3339 = stored ? stored->expiresRfc3339 : std::nullopt;
    });
    self->publish();
  });
}

void AuthViewModel::dispatch(AuthCmd cmd) {
  if (std::holds_alternative<auth_cmd::refreshMe>(cmd)) {
    core()->spawn(refresh_me_task(shared_from_this()));
    return;
  }
  // One thread runs the store's work in order; the state lock is held only
  // to change the state, so a snapshot never waits on a keyring prompt.
  asio::post(core()->keychain_executor(),
             [self = shared_from_this(), cmd = std::move(cmd)] { self->store(cmd); });
}

void AuthViewModel::store(const AuthCmd& cmd) {
  if (const auto* save = std::get_if<auth_cmd::saveToken>(&cmd)) {
    const Credentials& credentials = save->credentials;
    core()->credential_store().save(credentials);
    // The client takes the credentials as given, not as read back: a store
    // that failed to keep them still leaves this run signed in.
    core()->use_credentials(credentials);
    update([&](AuthState& s) {
      s.loaded = true;
      s.authed = true;
      s.tokenExpiresRfc3339 = credentials.expiresRfc3339;  // as given, even when it did not parse
    });
  } else {
    core()->credential_store().clear_token();
    core()->use_credentials(std::nullopt);
    update([](AuthState& s) { s = AuthState{.loaded = true}; });
  }
  publish();
}

asio::awaitable<void> AuthViewModel::refresh_me_task(std::shared_ptr<AuthViewModel> self) {
  auto api = co_await self->core()->api();
  // Signed out: nothing to fetch, nothing to say.
  if (!api && api.error().kind() == ErrorKind::signed_out) co_return;
  Result<MeInfo> me;
  if (api) {
    me = co_await (*api)->get_me_info();
  } else {
    me = std::unexpected(std::move(api.error()));
  }
  if (!me) {
    logger()->warn("auth: get_me_info failed: {}", me.error().chain());
    co_return;
  }
  self->update([&](AuthState& s) { s.me = Me{me->username, me->avatar_url}; });
  self->publish();
}

}  // namespace tolvena
