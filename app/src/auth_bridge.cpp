/*
 * Shows QML who is signed in and passes its commands on to the auth view model. The Bridge
 * delivers each AuthState to `store` on this object's thread. `store` compares the new state with
 * the copy it kept and emits only the signals whose values changed. The invokable methods dispatch
 * commands and return at once; any result comes back later as a new state.
 */
#include "auth_bridge.hpp"

#include "tolvena/log.hpp"

namespace tolvena::app {

AuthBridge::AuthBridge(std::shared_ptr<AuthViewModel> vm, QObject* parent)
    : QObject(parent), bridge_(this, [this](const AuthState& s) { store(s); }) {
  bridge_.attach(std::move(vm));
}

QString AuthBridge::username() const {
  return state_.me ? QString::fromStdString(state_.me->username) : QString();
}

QString AuthBridge::avatarUrl() const {
  return state_.me ? QString::fromStdString(state_.me->avatarUrl) : QString();
}

void AuthBridge::sign_in(Credentials credentials) {
  bridge_.vm()->dispatch(auth_cmd::saveToken{std::move(credentials)});
}

void AuthBridge::signIn(const QVariant& credentials) {
  // Only an exact `Credentials` passes. An empty QVariant has an invalid type and is logged as
  // "nothing".
  if (credentials.metaType() != QMetaType::fromType<Credentials>()) {
    log::get("tolvena_app::auth")
        ->warn("sign-in refused: not the sign-in sheet's capture ({})",
               credentials.metaType().isValid() ? credentials.metaType().name() : "nothing");
    return;
  }
  sign_in(credentials.value<Credentials>());
}

void AuthBridge::clearToken() {
  bridge_.vm()->dispatch(auth_cmd::clearToken{});
}

void AuthBridge::refreshMe() {
  bridge_.vm()->dispatch(auth_cmd::refreshMe{});
}

void AuthBridge::store(const AuthState& s) {
  // Both comparisons need the old state, so they run before it is overwritten. The signals follow,
  // so handlers read the new values.
  const bool authed_changed = s.authed != state_.authed;
  const bool profile_changed = s.me != state_.me;
  state_ = s;
  if (authed_changed) Q_EMIT authedChanged();
  if (profile_changed) Q_EMIT profileChanged();
}

}  // namespace tolvena::app
