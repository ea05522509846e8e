#pragma once
// Small text helpers shared by the stand-in: time stamps in the service's
// formats, URL and base64url encoding, HMAC signatures.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvena::standin {

// "2025-03-01T12:00:00Z", the service's time stamp format; `unix_s` in seconds.
std::string iso_time(std::int64_t unix_s);
// "2025-03-01T12:00:00.250Z", used inside paging cursors; `unix_ms` in milliseconds.
std::string iso_time_ms(std::int64_t unix_ms);
// Reads what `iso_time_ms` writes (and the form without milliseconds).
std::optional<std::int64_t> parse_iso_time_ms(std::string_view text);
// "Sat, 01 Mar 2025 12:00:00 GMT", the cookie Expires form; `unix_s` in seconds.
std::string http_date(std::int64_t unix_s);

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string url_encode(std::string_view text);
// Undoes percent-encoding ("+" stays "+", as in a path); nothing for a broken escape.
std::optional<std::string> url_decode(std::string_view text);
std::string base64url(std::string_view bytes);
std::string hex(std::string_view bytes);
// Raw 32-byte HMAC-SHA256 of `data` under `key`.
std::string hmac_sha256(std::string_view key, std::string_view data);

// Parses a whole decimal text into an unsigned value; nothing on any other text.
std::optional<std::uint64_t> parse_u64(std::string_view text);

std::int64_t now_unix_ms();

}  // namespace tolvena::standin
