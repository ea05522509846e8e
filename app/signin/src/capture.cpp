/*
 * Decides which browser cookies belong to the configured host, and turns the first set that holds
 * an oauth_token cookie into credentials. CookieMirror folds the store's add and remove
 * notifications into one list, keyed by name, domain and path. TokenCapture::scan reads that list,
 * keeps the host's non-empty cookies, logs what it saw, and latches once a token is found, so
 * later scans return nothing. Each record keeps its expiry in whole seconds; the token's expiry is
 * kept as RFC 3339 text.
 */
#include "capture.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tolvena/ascii.hpp"

namespace tolvena::signin {
namespace {

// An IPv6 host may come with or without its brackets.
std::string_view unbracket(std::string_view host) {
  // The size check leaves a lone bracket untouched; "[]" becomes empty, which belongs_to_service
  // then rejects.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

bool same_key(const WebCookie& a, const WebCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

// Whole seconds toward zero, as the credential store keeps them.
std::int64_t seconds_toward_zero(std::int64_t ms) {
  // Integer division truncates toward zero, so -1500 ms gives -1 s, not -2.
  return ms / 1000;
}

}  // namespace

bool belongs_to_service(std::string_view domain, std::string_view host) {
  host = unbracket(host);
  // An empty host would match an empty domain, so it is refused before any comparison.
  if (host.empty()) return false;
  if (domain.starts_with('.')) domain.remove_prefix(1);
  domain = unbracket(domain);
  if (ascii::iequals(domain, host)) return true;
  // The size test keeps the index in range. With host "example.com" (11 chars), "a.example.com"
  // (13) has '.' at 13-11-1=1 and matches; "badexample.com" (14) has 'd' at index 2 and does not.
  return domain.size() > host.size() && domain[domain.size() - host.size() - 1] == '.' &&
         ascii::iequals(domain.substr(domain.size() - host.size()), host);
}

std::string format_rfc3339_utc(std::int64_t ms) {
  using namespace std::chrono;
  // floor rounds toward negative infinity, unlike seconds_toward_zero: -1500 ms becomes -2 s, two
  // seconds before the epoch.
  const sys_seconds at = floor<seconds>(sys_time<milliseconds>(milliseconds(ms)));
  const sys_days day = floor<days>(at);
  const year_month_day date(day);
  // at - day lies in [0, 86400) s, so hours run 0 to 23.
  const hh_mm_ss time(at - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

void CookieMirror::add(WebCookie cookie) {
  // Replacing in place keeps each key where it first arrived.
  const auto it = std::find_if(cookies_.begin(), cookies_.end(),
                               [&](const WebCookie& c) { return same_key(c, cookie); });
  if (it == cookies_.end()) {
    cookies_.push_back(std::move(cookie));
  } else {
    *it = std::move(cookie);
  }
}

void CookieMirror::remove(const WebCookie& cookie) {
  std::erase_if(cookies_,
                [&](const WebCookie& c) { return same_key(c, cookie) && c.value == cookie.value; });
}

TokenCapture::Scan TokenCapture::scan(std::span<const WebCookie> cookies) {
  Scan out;
  // Once latched, the Scan is empty, log lines included.
  if (captured_) return out;

  std::vector<CookieRecord> found;
  std::optional<std::string> token;
  std::optional<std::string> token_expires;
  for (const auto& c : cookies) {
    if (c.value.empty()) continue;
    if (!belongs_to_service(c.domain, host_)) continue;
    std::optional<std::int64_t> expires_s;
    if (c.expires_ms) expires_s = seconds_toward_zero(*c.expires_ms);
    found.push_back({c.name, c.value, c.domain, c.path, expires_s});
    if (c.name == "oauth_token") {
      // A later token cookie (another path or domain) replaces an earlier one.
      token = c.value;
      // Cleared so a later session-cookie token does not keep an earlier token's expiry.
      token_expires.reset();
      if (c.expires_ms) token_expires = format_rfc3339_utc(*c.expires_ms);
    }
  }

  std::vector<std::string> names;
  for (const auto& c : found) names.push_back(c.name);
  // Only the log is sorted; found keeps the store's order, duplicates included.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& n : names) {
    if (!joined.empty()) joined += ',';
    joined += n;
  }
  out.log_lines.push_back("[login] scan: " + std::to_string(found.size()) +
                          " soundcloud cookies (" + joined +
                          "); has_oauth=" + (token ? "yes" : "no"));
  // Without a token captured_ stays false, so the next scan tries again.
  if (!token) return out;

  captured_ = true;
  out.log_lines.push_back("[login] captured oauth_token + " + std::to_string(found.size()) +
                          " cookies");
  out.capture = Credentials{*token, token_expires, std::move(found)};
  return out;
}

}  // namespace tolvena::signin
