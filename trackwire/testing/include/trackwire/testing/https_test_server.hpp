#pragma once
// An in-process HTTPS (or plain HTTP) server for tests: each test scripts its
// routes, and every request is recorded with its headers in arrival order.
// Routes can answer late, trickle, stop half-way or drop the connection, so
// tests can drive a client through real network failures.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trackwire/testing/test_certificates.hpp"

namespace trackwire::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // without the query
  std::string query;   // without the "?"
  HeaderList headers;  // in the order they arrived
  std::string body;
  std::chrono::steady_clock::time_point at;
  std::uint64_t connection = 0;  // the connection that carried it, numbered from 1 as accepted

  // First header with this name (case-insensitive).
  std::optional<std::string> header(std::string_view name) const;
  // The query decoded into a map (percent-decoding, "+" as space).
  std::map<std::string, std::string> params() const;
};

struct ScriptedResponse {
  enum class Fault {
    none,
    drop_mid_body,   // send the headers and half the body, then close
    stall_mid_body,  // send the headers and half the body, then go silent
    stall_headers,   // accept the request and never answer
  };

  int status = 200;
  HeaderList headers;  // Content-Length is added
  std::string body;
  std::chrono::milliseconds delay{0};  // before the answer starts
  Fault fault = Fault::none;

  static ScriptedResponse json(std::string body, int status = 200);
  static ScriptedResponse text(std::string body, std::string content_type, int status = 200);
};

using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

class HttpsTestServer {
 public:
  struct Options {
    bool tls = true;
    std::vector<std::string> dns_names;  // extra names in the certificate
    // Serve with this material instead of making a fresh CA (for a second
    // server the client should distrust, pass a fresh set made separately).
    std::optional<TestCertificates> certificates;
  };

  HttpsTestServer();
  explicit HttpsTestServer(Options options);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // Answers `method` requests for exactly `path` (query ignored). A later
  // registration for the same route replaces the earlier one. Unrouted
  // requests get 404 with the body "{}".
  void on(std::string method, std::string path, Handler handler);

  std::uint16_t port() const;
  // "https://127.0.0.1:PORT" (or http), or with another host name.
  std::string origin() const;
  std::string origin(const std::string& host) const;
  // The CA file that makes a client trust this server.
  const std::filesystem::path& ca_file() const;
  const TestCertificates& certificates() const;

  std::vector<RecordedRequest> requests() const;
  // Requests for one path only.
  std::vector<RecordedRequest> requests(const std::string& path) const;
  void clear_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trackwire::testing
