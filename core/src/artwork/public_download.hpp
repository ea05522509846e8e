#pragma once
// A download from the service's public hosts (the image CDN, the wave
// host): through the core's HTTP engine, following redirects, with no
// Authorization header and no cookies.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <string>

#include "tolvena/error.hpp"

namespace tolvena {

class Core;

namespace cache {

struct PublicDownload {
  std::string url;
  std::string accept;  // the Accept header
  std::size_t max_bytes = 0;
  std::chrono::seconds timeout{20};
};

// True for an http or https address with a host: never a local file or
// another of libcurl's schemes.
bool is_web_address(std::string_view url);

// The body of a 2xx answer. Failures keep the transport's kind (`network`,
// `tls`, `timeout`), `status` with the status for an answer outside 2xx,
// `parse` for a body over `max_bytes`, `other` for an address that is not
// the web's; each is wrapped under `context`.
boost::asio::awaitable<Result<std::string>> download_public(Core& core, PublicDownload download,
                                                            std::string context);

}  // namespace cache
}  // namespace tolvena
