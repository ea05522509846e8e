/*
 * Keeps the token, its expiry and the cookies as three entries under one keychain service, and
 * joins them into Credentials. Loading first clears all three when the saved expiry has passed, so
 * an expired token is not handed out. Without a token, loading returns nothing even when cookies
 * remain. Saving writes the token, then the expiry, then the cookies.
 */
#include "tolvena/core/auth/credentials.hpp"

#include "tolvena/core/auth/cookie_blob.hpp"
#include "tolvena/log.hpp"

namespace tolvena::auth {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::auth");
  return log;
}

}  // namespace

CredentialStore::CredentialStore(std::shared_ptr<KeychainBackend> keychain)
    : keychain_(std::move(keychain)) {}

std::optional<Credentials> CredentialStore::load() const {
  // Runs before the token is read, so a token past its expiry is already gone.
  clear_if_expired();
  auto token = load_token();
  if (!token) return std::nullopt;
  Credentials credentials{.token = std::move(*token), .cookies = load_cookies()};
  // The expiry is written back in the formatter's form, so an offset given as "Z" comes back as
  // "+00:00".
  if (auto expiry = load_expiry()) credentials.expiresRfc3339 = format_rfc3339(*expiry);
  return credentials;
}

void CredentialStore::save(const Credentials& credentials) const {
  save_token(credentials.token);
  std::optional<UtcInstant> expiry;
  // An expiry that does not parse becomes nothing, and save_expiry then removes the entry.
  if (credentials.expiresRfc3339) expiry = parse_rfc3339(*credentials.expiresRfc3339);
  save_expiry(expiry);
  // A cookie failure is only logged, because the token and expiry are already written.
  if (auto saved = save_cookies(credentials.cookies); !saved) {
    logger()->warn("auth: save_cookies failed: {}", saved.error().chain());
  }
}

std::optional<std::string> CredentialStore::load_token() const {
  return keychain_->read(kService, kTokenAccount);
}

void CredentialStore::save_token(const std::string& token) const {
  keychain_->write(kService, kTokenAccount, token);
}

// All three entries go together, so no cookies or expiry outlive the token.
void CredentialStore::clear_token() const {
  keychain_->remove(kService, kTokenAccount);
  keychain_->remove(kService, kExpiryAccount);
  keychain_->remove(kService, kCookiesAccount);
}

std::optional<UtcInstant> CredentialStore::load_expiry() const {
  auto text = keychain_->read(kService, kExpiryAccount);
  if (!text) return std::nullopt;
  return parse_rfc3339(*text);
}

void CredentialStore::save_expiry(std::optional<UtcInstant> expiry) const {
  if (expiry) {
    keychain_->write(kService, kExpiryAccount, format_rfc3339(*expiry));
  } else {
    keychain_->remove(kService, kExpiryAccount);
  }
}

std::vector<CookieRecord> CredentialStore::load_cookies() const {
  auto blob = keychain_->read(kService, kCookiesAccount);
  // No entry means no cookies. A malformed blob also gives none, with a warning instead of a
  // failure.
  if (!blob) return {};
  auto cookies = read_cookie_blob(*blob);
  if (!cookies) {
    logger()->warn("malformed cookie blob in store: {}", cookies.error().chain());
    return {};
  }
  return std::move(*cookies);
}

Result<void> CredentialStore::save_cookies(const std::vector<CookieRecord>& cookies) const {
  // An empty list removes the entry rather than storing an empty array.
  if (cookies.empty()) {
    keychain_->remove(kService, kCookiesAccount);
    return {};
  }
  keychain_->write(kService, kCookiesAccount, write_cookie_blob(cookies));
  return {};
}

bool CredentialStore::clear_if_expired(UtcInstant now) const {
  auto expiry = load_expiry();
  // No saved expiry means the token is never cleared here. An expiry equal to now counts as
  // passed.
  if (!expiry || *expiry > now) return false;
  logger()->info("auth: saved token expired at {}, clearing", format_utc_display(*expiry));
  clear_token();
  return true;
}

}  // namespace tolvena::auth
