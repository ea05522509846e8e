/*
 * Performs GET requests through the Engine, with every request from one adapter sharing a single
 * cookie jar. get waits for the configured delay, appends form-encoded parameters to the URL, logs
 * a description with the Authorization header hidden, and performs the request. A 429 or 403 gets
 * exactly one more try. After that, any status outside 200 to 299 becomes a status failure, and
 * the body is decoded according to its Content-Type. The free helpers parse the delay setting and
 * build the URL and the log text.
 */
#include "trackwire/http/curl_adapter.hpp"

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <charconv>
#include <cstdlib>

#include "tolvena/ascii.hpp"
#include "tolvena/log.hpp"
#include "trackwire/http/charset.hpp"

namespace trackwire::http {
namespace {

namespace ascii = tolvena::ascii;

const auto& logger() {
  static const auto log = tolvena::log::get(tolvena::log::kHttpAdapterTarget);
  return log;
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

// Accepts an optional leading '+' and then decimal digits only. Null, empty text, a minus sign,
// trailing characters, overflow or zero all give nullopt. For example, "+250" gives 250 ms, while
// "250ms" and "0" give nothing.
std::optional<std::chrono::milliseconds> request_delay(const char* value) {
  if (value == nullptr) return std::nullopt;
  std::string_view text(value);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t ms = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms == 0) return std::nullopt;
  // Far beyond any sensible delay; clamp so the duration cannot overflow.
  constexpr std::uint64_t kMax = std::uint64_t{1} << 40;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, kMax)));
}

// Works byte by byte: letters, digits and -._* stay as they are, a space becomes '+', and any
// other byte becomes %XX in uppercase hex, so "a b&c" becomes "a+b%26c".
std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> with_query(const std::string& url, const StringMap& params) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return std::nullopt;
  if (params.empty()) return url;
  boost::urls::url u(*parsed);
  std::string query(u.encoded_query());
  for (const auto& [k, v] : params) {
    if (!query.empty()) query += '&';
    query += form_encode(k) + "=" + form_encode(v);
  }
  u.set_encoded_query(query);
  return std::string(u.buffer());
}

std::string describe_request(std::string_view method, std::string_view url,
                             const StringMap& headers) {
  std::string out = fmt::format("{} {} headers {{", method, url);
  bool first = true;
  for (const auto& [k, v] : headers) {
    out += fmt::format("{}{}: {}", first ? "" : ", ", k,
                       ascii::iequals(k, "Authorization") ? "<redacted>" : v);
    first = false;
  }
  return out + "}";
}

CurlAdapter::CurlAdapter(std::shared_ptr<Engine> engine, std::chrono::milliseconds delay)
    : engine_(std::move(engine)), jar_(std::make_shared<CookieJar>()), delay_(delay) {}

asio::awaitable<tolvena::Result<std::string>> CurlAdapter::get(std::string url, StringMap headers,
                                                               StringMap params) {
  // The delay comes before every call, including those that then fail on a bad URL.
  if (delay_ > std::chrono::milliseconds::zero()) co_await sleep_for(delay_);
  auto full_url = with_query(url, params);
  if (!full_url) {
    co_return std::unexpected(request_failure(fmt::format("invalid URL: {}", url)));
  }
  Request request;
  request.url = *full_url;
  request.total_timeout = kTimeout;
  for (const auto& [k, v] : headers) request.headers.emplace_back(k, v);
  const std::string description = describe_request("GET", request.url, headers);
  logger()->info("Making request {}", description);

  auto outcome = co_await engine_->perform(request, jar_);
  // Engine failures (network, timeout, TLS) pass through unchanged.
  if (!outcome) co_return std::unexpected(outcome.error());
  // Only one retry: the second response goes through the same status check, so a second 429 ends
  // as a status failure. A 403 is retried without waiting.
  if (outcome->status == 429 || outcome->status == 403) {
    // One more try: a rate limit usually clears within half a second, and a
    // 403 from the edge is often transient.
    if (outcome->status == 429) co_await sleep_for(kRetryAfter429);
    logger()->info("Retrying request after {} {}", outcome->status, description);
    outcome = co_await engine_->perform(request, jar_);
    if (!outcome) co_return std::unexpected(outcome.error());
  }
  if (outcome->status < 200 || outcome->status > 299) {
    co_return std::unexpected(status_failure(outcome->status, outcome->reason));
  }
  // A response with no Content-Type header passes an empty string here.
  co_return decode_body(outcome->body, outcome->header("Content-Type"));
}

}  // namespace trackwire::http
