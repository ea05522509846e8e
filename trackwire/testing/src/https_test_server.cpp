/*
 * A scripted test server. The constructor binds a loopback port picked by the system, spawns an
 * accept coroutine and runs the io_context on one background thread. Each connection gets its own
 * coroutine, wrapped in TLS after a handshake when enabled, which reads requests one by one,
 * records them and asks the routed handler for a ScriptedResponse. It then writes a hand-built
 * head so that faults can cut the body short. Routes and records are shared with the test thread
 * under one mutex.
 */
#include "trackwire/testing/https_test_server.hpp"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <thread>

#include "tolvena/ascii.hpp"

namespace trackwire::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string status_line(int status) {
  auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
}

// The raw response head, so faults can cut the body wherever they like.
std::string response_head(const ScriptedResponse& r, bool keep_alive) {
  std::string head = status_line(r.status);
  bool has_type = false;
  for (const auto& [k, v] : r.headers) {
    if (tolvena::ascii::iequals(k, "Content-Type")) has_type = true;
    head += k + ": " + v + "\r\n";
  }
  // A JSON content type is added only when the script set none and there is a body; the json() and
  // text() helpers always set one.
  if (!has_type && !r.body.empty()) head += "Content-Type: application/json\r\n";
  // The length is that of the whole body even when a fault sends only half, so the client sees a
  // body that ends early.
  head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace

// Linear search in arrival order; later headers with the same name are ignored, and an absent
// header gives nullopt.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (tolvena::ascii::iequals(k, name)) return v;
  }
  return std::nullopt;
}

// An unparsable target yields an empty map; a repeated key keeps its last value, since later
// assignments overwrite.
std::map<std::string, std::string> RecordedRequest::params() const {
  std::map<std::string, std::string> out;
  auto parsed = boost::urls::parse_origin_form(target);
  if (!parsed) return out;
  for (auto p : parsed->params()) out[std::string(p.key)] = std::string(p.value);
  return out;
}

ScriptedResponse ScriptedResponse::json(std::string body, int status) {
  return ScriptedResponse{.status = status,
                          .headers = {{"Content-Type", "application/json; charset=utf-8"}},
                          .body = std::move(body)};
}

ScriptedResponse ScriptedResponse::text(std::string body, std::string content_type, int status) {
  return ScriptedResponse{.status = status,
                          .headers = {{"Content-Type", std::move(content_type)}},
                          .body = std::move(body)};
}

struct HttpsTestServer::Impl {
  Options options;
  TestCertificates certs;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::thread thread;

  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Handler> routes;
  std::vector<RecordedRequest> recorded;
  std::uint64_t accepted = 0;  // touched by the accept loop only

  // Certificates are made even for a plain server, so ca_file() and certificates() always have
  // something to return.
  explicit Impl(Options opts) : options(std::move(opts)) {
    certs =
        options.certificates ? *options.certificates : make_test_certificates(options.dns_names);
    if (options.tls) {
      tls.use_certificate_chain(asio::buffer(certs.cert_pem));
      tls.use_private_key(asio::buffer(certs.key_pem), asio::ssl::context::pem);
    }
    // Port 0 lets the system choose a free port, read back later by port().
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(ep.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(ep);
    acceptor.listen();
    // Queued before the thread starts, so io.run() has work and does not return at once.
    asio::co_spawn(io, accept_loop(), asio::detached);
    thread = std::thread([this] { io.run(); });
  }

  // Stopping io abandons every pending coroutine, including those on one-hour stall timers, so
  // join returns promptly.
  ~Impl() {
    io.stop();
    thread.join();
  }

  // Returns a copy so the handler runs after the lock is released; a handler may call on() or
  // requests() without deadlocking.
  std::optional<Handler> route(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex);
    auto it = routes.find({method, path});
    if (it == routes.end()) return std::nullopt;
    return it->second;
  }

  // Runs until an accept fails; connections are numbered in accept order from 1 before their
  // coroutine is spawned.
  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      const std::uint64_t connection = ++accepted;
      if (options.tls) {
        asio::co_spawn(io, serve_tls(std::move(socket), connection), asio::detached);
      } else {
        asio::co_spawn(io, serve(beast::tcp_stream(std::move(socket)), connection), asio::detached);
      }
    }
  }

  // A failed handshake ends the connection before any request is read, so nothing is recorded for
  // it.
  asio::awaitable<void> serve_tls(tcp::socket socket, std::uint64_t connection) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), tls);
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;  // a client that refuses our certificate ends here
    co_await serve(std::move(stream), connection);
  }

  template <class Stream>
  asio::awaitable<void> serve(Stream stream, std::uint64_t connection) {
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      auto [ec, n] =
          co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      auto& req = parser.get();

      // Recorded before routing, so unrouted, delayed and stalled requests still appear in
      // requests().
      RecordedRequest rec;
      rec.method = std::string(req.method_string());
      rec.target = std::string(req.target());
      auto q = rec.target.find('?');
      rec.path = rec.target.substr(0, q);
      rec.query = q == std::string::npos ? "" : rec.target.substr(q + 1);
      for (const auto& field : req) {
        rec.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      rec.body = req.body();
      rec.at = std::chrono::steady_clock::now();
      rec.connection = connection;
      {
        std::lock_guard lock(mutex);
        recorded.push_back(rec);
      }

      auto handler = route(rec.method, rec.path);
      ScriptedResponse res = handler ? (*handler)(rec) : ScriptedResponse::json("{}", 404);
      // stall_headers waits an hour, so the request is taken but unanswered; other responses wait
      // only their delay.
      if (res.delay.count() > 0 || res.fault == ScriptedResponse::Fault::stall_headers) {
        asio::steady_timer timer(io);
        timer.expires_after(res.fault == ScriptedResponse::Fault::stall_headers
                                ? std::chrono::hours(1)
                                : res.delay);
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
      }
      // Any fault forces Connection: close, so a faulted connection is never reused.
      const bool keep_alive = req.keep_alive() && res.fault == ScriptedResponse::Fault::none;
      std::string out = response_head(res, keep_alive);
      if (res.fault == ScriptedResponse::Fault::none) {
        out += res.body;
      } else {
        // Integer halving: a 10-byte body sends 5 bytes and a 1-byte body sends none, while
        // Content-Length still gives the full size.
        out += res.body.substr(0, res.body.size() / 2);
      }
      auto [wec, wn] = co_await asio::async_write(stream, asio::buffer(out),
                                                  asio::as_tuple(asio::use_awaitable));
      if (wec) co_return;
      // After the half body the connection stays open and silent for an hour.
      if (res.fault == ScriptedResponse::Fault::stall_mid_body) {
        asio::steady_timer timer(io, std::chrono::hours(1));
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
      }
      if (!keep_alive) {
        beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ec);
        co_return;
      }
    }
  }
};

HttpsTestServer::HttpsTestServer() : HttpsTestServer(Options{}) {}
HttpsTestServer::HttpsTestServer(Options options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
HttpsTestServer::~HttpsTestServer() = default;

// Locked because the io thread reads routes while serving; assignment replaces an earlier handler
// for the same method and path.
void HttpsTestServer::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

std::uint16_t HttpsTestServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string HttpsTestServer::origin() const {
  return origin("127.0.0.1");
}

std::string HttpsTestServer::origin(const std::string& host) const {
  return std::string(impl_->options.tls ? "https://" : "http://") + host + ":" +
         std::to_string(port());
}

const std::filesystem::path& HttpsTestServer::ca_file() const {
  return impl_->certs.ca_file;
}
const TestCertificates& HttpsTestServer::certificates() const {
  return impl_->certs;
}

// A copy taken under the lock, so the caller can read it while the server keeps recording.
std::vector<RecordedRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<RecordedRequest> HttpsTestServer::requests(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> out;
  for (const auto& r : impl_->recorded) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

void HttpsTestServer::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

}  // namespace trackwire::testing
