#pragma once
// The request layer's HTTP adapter on libcurl: its own cookie store, a
// 10-second total timeout, no default headers, an optional delay before each
// request (TRACKWIRE_REQUEST_DELAY_MS, to watch loading states), and one retry after 429 (half a
// second later) or 403 (at once).

#include <chrono>
#include <memory>
#include <optional>

#include "trackwire/http/base_http_client.hpp"
#include "trackwire/http/engine.hpp"

namespace trackwire::http {

class CurlAdapter : public BaseHttpClient {
 public:
  static constexpr std::chrono::seconds kTimeout{10};
  static constexpr std::chrono::milliseconds kRetryAfter429{500};

  explicit CurlAdapter(std::shared_ptr<Engine> engine,
                       std::chrono::milliseconds delay = std::chrono::milliseconds::zero());

  asio::awaitable<tolvena::Result<std::string>> get(std::string url, StringMap headers,
                                                    StringMap params) override;

  const std::shared_ptr<CookieJar>& cookies() const { return jar_; }

 private:
  std::shared_ptr<Engine> engine_;
  std::shared_ptr<CookieJar> jar_;
  std::chrono::milliseconds delay_;
};

// The delay TRACKWIRE_REQUEST_DELAY_MS asks for: its whole text an unsigned
// 64-bit decimal (an optional leading "+"), above 0; anything else is none.
std::optional<std::chrono::milliseconds> request_delay(const char* value);

// `url` with `params` appended to its query, form-urlencoded; the URL as given
// when it has nothing to add. Nothing when the URL does not parse.
std::optional<std::string> with_query(const std::string& url, const StringMap& params);

// application/x-www-form-urlencoded: space as "+", all but unreserved bytes as %XX.
std::string form_encode(std::string_view text);

// A one-line rendering of a request for the log, with the Authorization value redacted.
std::string describe_request(std::string_view method, std::string_view url,
                             const StringMap& headers);

}  // namespace trackwire::http
