#pragma once
// RFC 6265 storage rules for one Set-Cookie text received from a host, turned
// into the Netscape cookie-file line libcurl's cookie engine stores.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace trackwire::http {

// The Netscape line for `set_cookie` as received from `request_host`, or
// nothing when the cookie must not be stored (no name, a Domain that does not
// cover the host, already expired).
std::optional<std::string> netscape_cookie_line(
    std::string_view request_host, std::string_view set_cookie,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// True when `host` domain-matches `domain` (RFC 6265 5.1.3).
bool domain_matches(std::string_view host, std::string_view domain);

}  // namespace trackwire::http
