#include "trackwire/http/browser_session.hpp"

#include "trackwire/hosts.hpp"
#include "trackwire/http/set_cookie.hpp"

namespace trackwire::http {

BrowserSession::BrowserSession(std::shared_ptr<Engine> engine, std::string user_agent,
                               std::chrono::milliseconds idle_timeout)
    : engine_(std::move(engine)),
      jar_(std::make_shared<CookieJar>()),
      user_agent_(std::move(user_agent)),
      idle_timeout_(idle_timeout) {}

bool BrowserSession::add_cookie_from(const std::string& origin, std::string_view set_cookie) {
  auto line = netscape_cookie_line(Hosts::host_of(origin), set_cookie);
  if (!line) return false;
  jar_->add_netscape_line(*line);
  return true;
}

asio::awaitable<Outcome> BrowserSession::send(std::string method, std::string url,
                                              HeaderList headers, std::optional<std::string> body) {
  Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = std::move(body);
  request.user_agent = user_agent_;
  request.idle_timeout = idle_timeout_;
  request.follow_redirects = true;
  co_return co_await engine_->perform(std::move(request), jar_);
}

}  // namespace trackwire::http
