#include "tolvena/core/auth/credentials.hpp"

#include "tolvena/core/auth/cookie_blob.hpp"
#include "tolvena/log.hpp"
#include "tolvena/pal/factories.hpp"

namespace tolvena::auth {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::auth");
  return log;
}

}  // namespace

std::optional<std::string> load_token() {
  return make_keychain_backend()->read(kService, kTokenAccount);
}

void save_token(const std::string& token) {
  make_keychain_backend()->write(kService, kTokenAccount, token);
}

void clear_token() {
  auto keychain = make_keychain_backend();
  keychain->remove(kService, kTokenAccount);
  keychain->remove(kService, kExpiryAccount);
  keychain->remove(kService, kCookiesAccount);
}

std::optional<UtcInstant> load_expiry() {
  auto text = make_keychain_backend()->read(kService, kExpiryAccount);
  if (!text) return std::nullopt;
  return parse_rfc3339(*text);
}

void save_expiry(std::optional<UtcInstant> expiry) {
  auto keychain = make_keychain_backend();
  if (expiry) {
    keychain->write(kService, kExpiryAccount, format_rfc3339(*expiry));
  } else {
    keychain->remove(kService, kExpiryAccount);
  }
}

std::vector<CookieRecord> load_cookies() {
  auto blob = make_keychain_backend()->read(kService, kCookiesAccount);
  if (!blob) return {};
  auto cookies = read_cookie_blob(*blob);
  if (!cookies) {
    logger()->warn("malformed cookie blob in store: {}", cookies.error().chain());
    return {};
  }
  return std::move(*cookies);
}

Result<void> save_cookies(const std::vector<CookieRecord>& cookies) {
  auto keychain = make_keychain_backend();
  if (cookies.empty()) {
    keychain->remove(kService, kCookiesAccount);
    return {};
  }
  keychain->write(kService, kCookiesAccount, write_cookie_blob(cookies));
  return {};
}

bool clear_if_expired() {
  return clear_if_expired(std::chrono::system_clock::now());
}

bool clear_if_expired(UtcInstant now) {
  auto expiry = load_expiry();
  if (!expiry || *expiry > now) return false;
  logger()->info("auth: saved token expired at {}, clearing", format_utc_display(*expiry));
  clear_token();
  return true;
}

}  // namespace tolvena::auth
