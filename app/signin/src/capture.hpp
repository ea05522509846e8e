#pragma once
// Finding the service's token among the sign-in page's cookies, and keeping
// track of what the browser's cookie store holds. Plain C++: the rule is the
// part that decides what the application keeps, so it is tested without a
// browser.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/credentials.hpp"

namespace tolvena::signin {

// A cookie as the browser's store reports it.
struct WebCookie {
  std::string name;
  std::string value;
  std::string domain;  // with a leading dot for a domain cookie, bare for a host-only one
  std::string path;
  std::optional<std::int64_t> expires_ms;  // Unix time in milliseconds; none for a session cookie

  bool operator==(const WebCookie&) const = default;
};

// Whether a cookie set for `domain` belongs to the service at `host`: the
// domain without its leading dot is the host itself or one of its
// subdomains. "evilsoundcloud.com" does not belong to "soundcloud.com".
// Host names compare without regard to case.
bool belongs_to_service(std::string_view domain, std::string_view host);

// `ms` since the epoch as an RFC 3339 UTC text to the second, e.g. "2025-03-01T12:00:00Z".
std::string format_rfc3339_utc(std::int64_t ms);

// The store's cookies as its change notifications describe them. The store
// may announce one cookie more than once (an HttpOnly cookie arrives twice),
// so one cookie is kept per name, domain and path, the latest value winning,
// in the order they first arrived.
class CookieMirror {
 public:
  void add(WebCookie cookie);
  // A removal only takes out the cookie it names: when the store replaces a
  // cookie it reports the old one removed, and a late report must not take
  // out the new value.
  void remove(const WebCookie& cookie);
  const std::vector<WebCookie>& cookies() const { return cookies_; }

 private:
  std::vector<WebCookie> cookies_;
};

// Captures the token once per sign-in: the first scan that finds
// "oauth_token" among the service's cookies yields the capture, every scan
// after that does nothing.
class TokenCapture {
 public:
  explicit TokenCapture(std::string host) : host_(std::move(host)) {}

  struct Scan {
    std::vector<std::string> log_lines;  // empty once captured
    std::optional<Credentials> capture;
  };
  Scan scan(std::span<const WebCookie> cookies);
  bool captured() const { return captured_; }
  const std::string& host() const { return host_; }

 private:
  std::string host_;
  bool captured_ = false;
};

}  // namespace tolvena::signin
