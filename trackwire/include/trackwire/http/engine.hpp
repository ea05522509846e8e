#pragma once
// Performs HTTP transfers with libcurl's multi interface on one I/O thread of
// its own. Callers await a transfer from a coroutine; the completion resumes
// the coroutine on its own executor, so no worker thread ever blocks on the
// network. TLS peers are always verified; `TOLVENA_CA_BUNDLE` names an extra
// PEM file of trusted certificates, added to the system's.

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "trackwire/http/cookie_jar.hpp"
#include "trackwire/http/types.hpp"

namespace trackwire::http {

namespace asio = boost::asio;

class Engine {
 public:
  Engine();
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
