#pragma once
// The core's one client of the service, shared by every task. It sends reads
// through the request layer and the web player's own calls (stream
// resolution, likes and reposts) through a browser session seeded with the
// sign-in cookies. Each field sits behind its own awaitable reader-writer
// lock and is held by shared pointer, so a credential change never pulls a
// value out from under a running task.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvena/core/async_rw_lock.hpp"
#include "tolvena/core/auth/auth_types.hpp"
#include "tolvena/error.hpp"
#include "trackwire/client/soundcloud_client.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/browser_session.hpp"
#include "trackwire/http/engine.hpp"

namespace tolvena {

namespace asio = boost::asio;

class SoundCloud {
 public:
  static constexpr const char* kBrowserUserAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Version/17.6 Safari/605.1.15";

  // Builds the request layer (discovering its client id over the network)
  // and the browser session. Fails with "constructing trackwire client: {}".
  static asio::awaitable<Result<std::shared_ptr<SoundCloud>>> create(
      std::shared_ptr<trackwire::http::Engine> engine, trackwire::Hosts hosts, std::string token,
      std::vector<CookieRecord> cookies);

  // Installs a new token in the request layer and the token slot; forgets the
  // cached user id. Waits for running request-layer calls to finish.
  asio::awaitable<void> set_oauth_token(std::string token);
  // Swaps in a fresh browser session; requests under way keep the old one.
  asio::awaitable<void> set_cookies(std::vector<CookieRecord> cookies);

  // The public client id for browser-session calls, discovered on first use
  // and cached; a failure ("generate_client_id: {}") is not cached.
  asio::awaitable<Result<std::string>> client_id();

  // Copies of the current token and browser session.
  asio::awaitable<std::optional<std::string>> oauth_token();
  asio::awaitable<std::shared_ptr<trackwire::http::BrowserSession>> http();

  const trackwire::Hosts& hosts() const { return hosts_; }

 private:
  SoundCloud(std::shared_ptr<trackwire::http::Engine> engine, trackwire::Hosts hosts,
             trackwire::SoundCloudClient client, std::string token,
             std::shared_ptr<trackwire::http::BrowserSession> http);

  std::shared_ptr<trackwire::http::Engine> engine_;
  trackwire::Hosts hosts_;
  std::shared_ptr<Locked<trackwire::SoundCloudClient>> service_client_;
  std::shared_ptr<Locked<std::optional<std::uint64_t>>> me_id_;
  std::shared_ptr<Locked<std::optional<std::string>>> client_id_;
  std::shared_ptr<Locked<std::optional<std::string>>> oauth_token_;
  std::shared_ptr<Locked<std::shared_ptr<trackwire::http::BrowserSession>>> http_;
};

// A browser session holding `cookies` as if the web origin had set them. Never fails.
std::shared_ptr<trackwire::http::BrowserSession> build_http(
    std::shared_ptr<trackwire::http::Engine> engine, const trackwire::Hosts& hosts,
    const std::vector<CookieRecord>& cookies);

// The Set-Cookie text a captured cookie is replayed as.
std::string set_cookie_text(const CookieRecord& cookie);

}  // namespace tolvena
