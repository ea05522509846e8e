#pragma once
// The browser-like session used for the calls that must look like the web
// player's own (stream resolution, like and repost writes): a browser user
// agent, a cookie jar seeded from the sign-in cookies, redirects followed.
// A transfer that receives nothing for 30 seconds is aborted, so a silent
// connection can never leave a toggle or a resolution pending forever.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "trackwire/http/engine.hpp"

namespace trackwire::http {

class BrowserSession {
 public:
  static constexpr std::chrono::seconds kIdleTimeout{30};

  BrowserSession(std::shared_ptr<Engine> engine, std::string user_agent,
                 std::chrono::milliseconds idle_timeout = kIdleTimeout);

  // Stores a cookie as if `origin` had sent this Set-Cookie text, with the
  // storage rules of RFC 6265: a cookie for a domain that does not cover the
  // origin's host is rejected; without Domain it binds to that host only; a
  // parent-domain cookie also reaches the sibling hosts. False when rejected.
  bool add_cookie_from(const std::string& origin, std::string_view set_cookie);

  CookieJar& cookies() { return *jar_; }
  const std::string& user_agent() const { return user_agent_; }

  // Sends a request; the user agent goes first, then `headers` in order.
  asio::awaitable<Outcome> send(std::string method, std::string url, HeaderList headers,
                                std::optional<std::string> body = std::nullopt);

 private:
  std::shared_ptr<Engine> engine_;
  std::shared_ptr<CookieJar> jar_;
  std::string user_agent_;
  std::chrono::milliseconds idle_timeout_;
};

}  // namespace trackwire::http
