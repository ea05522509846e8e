#pragma once
// The credential store: the OAuth token, its expiry and the sign-in cookies in
// the platform's secret store. Stateless: every call gets a fresh backend from
// `make_keychain_backend` and goes straight to the store. Failures of the
// store look like missing entries and are never reported.

#include <optional>
#include <string>
#include <vector>

#include "tolvena/core/auth/rfc3339.hpp"
#include "tolvena/credentials.hpp"
#include "tolvena/error.hpp"

namespace tolvena::auth {

inline constexpr const char* kService = "io.vardell.tolvena";
inline constexpr const char* kTokenAccount = "soundcloud_oauth_token";
inline constexpr const char* kExpiryAccount = "soundcloud_oauth_expiry";
inline constexpr const char* kCookiesAccount = "soundcloud_cookies";

std::optional<std::string> load_token();
void save_token(const std::string& token);
// Deletes the token, the expiry and the cookies, in that order.
void clear_token();

// Absent when none is stored or the stored text is not RFC 3339.
std::optional<UtcInstant> load_expiry();
// Absent deletes the entry, so a stale expiry never outlives its token.
void save_expiry(std::optional<UtcInstant> expiry);

// Empty when none are stored; a malformed blob is logged and counts as none.
std::vector<CookieRecord> load_cookies();
// An empty list deletes the entry.
Result<void> save_cookies(const std::vector<CookieRecord>& cookies);

// Clears everything when the saved expiry is at or before now (full precision).
bool clear_if_expired();
// The same, with the current time given.
bool clear_if_expired(UtcInstant now);

}  // namespace tolvena::auth
