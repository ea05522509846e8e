#pragma once
// Performs HTTP transfers with libcurl's multi interface on one I/O thread of
// its own. Callers await a transfer from a coroutine; the completion resumes
// the coroutine on its own executor, so no worker thread ever blocks on the
// network. TLS peers are always verified, against the system's authorities
// plus, when given, an extra PEM file (TOLVENA_CA_BUNDLE, for a stand-in).

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "trackwire/http/cookie_jar.hpp"
#include "trackwire/http/types.hpp"

namespace trackwire::http {

namespace asio = boost::asio;

class Engine {
 public:
  explicit Engine(std::optional<std::string> extra_authorities = std::nullopt);
  // Shuts down: pending transfers are abandoned and their waiters destroyed.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Sends `request` with the cookies of `jar` (none when null). Transport
  // failures (connection, TLS, timeout, body) become `request_failure`s;
  // any status, 2xx or not, is a response.
  asio::awaitable<Outcome> perform(Request request, std::shared_ptr<CookieJar> jar);

  // Stops the I/O thread. Safe to call more than once and from any thread.
  void shutdown();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace trackwire::http
