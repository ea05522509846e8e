#include "auth_bridge.hpp"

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

void AuthBridge::save_token(auth_cmd::saveToken cmd) {
  bridge_.vm()->dispatch(std::move(cmd));
}

void AuthBridge::saveToken(const QString& token, const QVariant& expires,
                           const QVariantList& cookies) {
  auth_cmd::saveToken cmd{.token = token.toStdString()};
  if (expires.isValid() && !expires.isNull()) cmd.expiresRfc3339 = expires.toString().toStdString();
  for (const auto& item : cookies) {
    const auto map = item.toMap();
    CookieRecord cookie{.name = map.value("name").toString().toStdString(),
                        .value = map.value("value").toString().toStdString()};
    auto text = [&](const char* key) -> std::optional<std::string> {
      const auto v = map.value(key);
      if (!v.isValid() || v.isNull()) return std::nullopt;
      return v.toString().toStdString();
    };
    cookie.domain = text("domain");
    cookie.path = text("path");
    if (const auto v = map.value("expires"); v.isValid() && !v.isNull()) {
      cookie.expires = v.toLongLong();
    }
    cmd.cookies.push_back(std::move(cookie));
  }
  save_token(std::move(cmd));
}

void AuthBridge::clearToken() {
  bridge_.vm()->dispatch(auth_cmd::clearToken{});
}

void AuthBridge::refreshMe() {
  bridge_.vm()->dispatch(auth_cmd::refreshMe{});
}

void AuthBridge::store(const AuthState& s) {
  const bool authed_changed = s.authed != state_.authed;
  const bool profile_changed = s.me != state_.me;
  state_ = s;
  if (authed_changed) Q_EMIT authedChanged();
  if (profile_changed) Q_EMIT profileChanged();
}

}  // namespace tolvena::app
