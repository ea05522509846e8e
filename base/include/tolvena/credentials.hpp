#pragma once
// What signing in yields and the credential store keeps: the service's token,
// when it expires, and the service's cookies from the sign-in page. One value
// from the sign-in page's capture to the core and the store.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvena {

// One web cookie captured at sign-in.
struct CookieRecord {
  std::string name;
  std::string value;
  std::optional<std::string> domain;  // absent: a host-only cookie
  std::optional<std::string> path;
  std::optional<std::int64_t> expires;  // Unix seconds; absent: a session cookie
  friend bool operator==(const CookieRecord&, const CookieRecord&) = default;
};

struct Credentials {
  std::string token;                          // as captured; "OAuth " is dropped where sent
  std::optional<std::string> expiresRfc3339;  // UTC, "2025-03-01T12:00:00Z"
  std::vector<CookieRecord> cookies;          // every service cookie, the token's included
  friend bool operator==(const Credentials&, const Credentials&) = default;
};

}  // namespace tolvena
