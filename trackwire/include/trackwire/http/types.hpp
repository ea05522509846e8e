#pragma once
// One HTTP request and its response, as the transfer engine sees them.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trackwire/client/error.hpp"

namespace trackwire::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  HeaderList headers;  // sent in this order, after Host and User-Agent
  std::optional<std::string> body;
  std::string user_agent;                     // empty: no User-Agent header
  std::chrono::milliseconds total_timeout{};  // zero: none
  // Abort when nothing was sent or received for this long; zero: never.
  std::chrono::milliseconds idle_timeout{};
  bool follow_redirects = false;
};

struct Response {
  long status = 0;
  std::string reason;  // the status line's phrase, as sent
  HeaderList headers;  // of the final response
  std::string body;    // raw bytes

  // First header with this name (case-insensitive), empty when absent.
  std::string header(std::string_view name) const;
};

using Outcome = std::expected<Response, tolvena::Error>;

}  // namespace trackwire::http
