#pragma once
// The credential store: the OAuth token, its expiry and the sign-in cookies in
// the platform's secret store. It keeps nothing itself: every call goes
// straight to the keychain. Failures of the store look like missing entries
// and are never reported.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvena/core/auth/rfc3339.hpp"
#include "tolvena/credentials.hpp"
#include "tolvena/error.hpp"
#include "tolvena/pal/keychain_backend.hpp"

namespace tolvena::auth {

inline constexpr const char* kService = "io.vardell.tolvena";
inline constexpr const char* kTokenAccount = "soundcloud_oauth_token";
inline constexpr const char* kExpiryAccount = "soundcloud_oauth_expiry";
inline constexpr const char* kCookiesAccount = "soundcloud_cookies";

// The store over one keychain; copies share it.
class CredentialStore {
 public:
  explicit CredentialStore(std::shared_ptr<KeychainBackend> keychain);

  // What a sign-in left: nothing when no token is stored. An expired token is
  // cleared first (with its expiry and cookies) and counts as none.
  std::optional<Credentials> load() const;
  // Keeps the token, its expiry (one that does not parse is dropped) and the
  // cookies.
  void save(const Credentials& credentials) const;

  std::optional<std::string> load_token() const;
  void save_token(const std::string& token) const;
  // Deletes the token, the expiry and the cookies, in that order.
  void clear_token() const;

  // Absent when none is stored or the stored text is not RFC 3339.
  std::optional<UtcInstant> load_expiry() const;
  // Absent deletes the entry, so a stale expiry never outlives its token.
  void save_expiry(std::optional<UtcInstant> expiry) const;

  // Empty when none are stored; a malformed blob is logged and counts as none.
  std::vector<CookieRecord> load_cookies() const;
  // An empty list deletes the entry.
  Result<void> save_cookies(const std::vector<CookieRecord>& cookies) const;

  // Clears everything when the saved expiry is at or before `now` (full
  // precision); true when it did.
  bool clear_if_expired(UtcInstant now = std::chrono::system_clock::now()) const;

 private:
  std::shared_ptr<KeychainBackend> keychain_;
};

}  // namespace tolvena::auth
