/*
 * Turns a Set-Cookie value received from a host into a Netscape cookie-file line, or refuses it.
 * The name=value pair is read first, then the Domain, Path, Expires and Secure attributes; every
 * other attribute is ignored. A Domain that the host does not match, a single-label Domain other
 * than the host, control characters and an expiry already past each cause refusal.
 */
#include "trackwire/http/set_cookie.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <string>

#include "tolvena/ascii.hpp"

namespace trackwire::http {
namespace {

namespace ascii = tolvena::ascii;

// Any colon or a leading '[' counts as IPv6, and a name made only of digits and dots counts as
// IPv4.
bool is_ip_literal(std::string_view host) {
  if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
  return !host.empty() && std::all_of(host.begin(), host.end(),
                                      [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Tabs and line breaks would corrupt the tab-separated line.
bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

// "api.example.org" matches "example.org", but "badexample.org" does not, and an IP host matches
// only itself. Bytes are compared exactly, so both arguments must already be lowercase.
bool domain_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  if (is_ip_literal(host)) return false;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::optional<std::string> netscape_cookie_line(std::string_view request_host,
                                                std::string_view set_cookie,
                                                std::chrono::system_clock::time_point now) {
  const std::string host = ascii::lower(request_host);
  auto semi = set_cookie.find(';');
  // Only the first '=' splits the pair, so the value may itself hold '=', and quotes stay part of
  // it.
  std::string_view pair = set_cookie.substr(0, semi);
  auto eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view name = ascii::trim(pair.substr(0, eq));
  std::string_view value = ascii::trim(pair.substr(eq + 1));
  if (name.empty() || has_control(name) || has_control(value)) return std::nullopt;

  std::optional<std::string> domain;
  std::string path = "/";  // the default path of a request for "/"
  std::optional<long long> expires;
  bool secure = false;
  std::string_view rest =
      semi == std::string_view::npos ? std::string_view{} : set_cookie.substr(semi + 1);
  while (!rest.empty()) {
    auto next = rest.find(';');
    std::string_view attr = ascii::trim(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    auto aeq = attr.find('=');
    const std::string key = ascii::lower(ascii::trim(attr.substr(0, aeq)));
    std::string_view val =
        aeq == std::string_view::npos ? std::string_view{} : ascii::trim(attr.substr(aeq + 1));
    if (key == "domain") {
      std::string d = ascii::lower(val);
      // A leading dot is dropped, and an empty result is ignored so the cookie stays host-only. A
      // later Domain attribute overrides an earlier one.
      if (d.starts_with('.')) d.erase(0, 1);
      if (!d.empty()) domain = d;
    } else if (key == "path") {
      if (val.starts_with('/') && !has_control(val)) path = std::string(val);
    } else if (key == "expires") {
      const std::string text(val);
      // curl_getdate gives -1 for a date it cannot parse, and that Expires is then ignored.
      const time_t t = curl_getdate(text.c_str(), nullptr);
      if (t != -1) expires = static_cast<long long>(t);
    } else if (key == "secure") {
      secure = true;
    }
  }

  bool include_subdomains = false;
  std::string cookie_domain = host;
  if (domain) {
    // A single-label domain other than the host itself would be a public
    // suffix ("com"); such cookies are refused like a browser refuses them.
    if (!domain_matches(host, *domain)) return std::nullopt;
    if (domain->find('.') == std::string::npos && *domain != host) return std::nullopt;
    if (*domain != host || !is_ip_literal(host)) {
      include_subdomains = !is_ip_literal(host);
      cookie_domain = include_subdomains ? "." + *domain : *domain;
    }
  }
  long long expiry = 0;  // 0: a session cookie
  if (expires) {
    const long long now_s =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (*expires <= now_s) return std::nullopt;  // already expired: a browser drops it
    expiry = *expires;
  }
  return cookie_domain + "\t" + (include_subdomains ? "TRUE" : "FALSE") + "\t" + path + "\t" +
         (secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expiry) + "\t" + std::string(name) +
         "\t" + std::string(value);
}

}  // namespace trackwire::http
