/*
 * Accepts only an http or https address with a host, then fetches it through the core's engine and
 * returns either the body or an error wrapped under the caller's context. A transport failure, a
 * status outside 2xx and an oversized body each fail in that order.
 */
#include "public_download.hpp"

#include <fmt/format.h>

#include "tolvena/ascii.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/user_agent.hpp"
#include "trackwire/client/error.hpp"

namespace tolvena::cache {

bool is_web_address(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (url.size() > scheme.size() && ascii::iequals(url.substr(0, scheme.size()), scheme) &&
        url[scheme.size()] != '/') {
      return true;
    }
  }
  return false;
}

boost::asio::awaitable<Result<std::string>> download_public(Core& core, PublicDownload download,
                                                            std::string context) {
  if (!is_web_address(download.url))
    co_return std::unexpected(Error(context + ": not a web address"));
  trackwire::http::Request request;
  request.url = download.url;
  request.headers = {{"Accept", download.accept}};
  request.user_agent = kBrowserUserAgent;
  request.total_timeout = download.timeout;
  // CDNs may redirect. No credentials go along: the request carries no
  // Authorization header and no cookie jar.
  request.follow_redirects = true;
  auto outcome = co_await core.engine()->perform(std::move(request), nullptr);
  if (!outcome) co_return std::unexpected(std::move(outcome).error().wrap(context));
  if (outcome->status < 200 || outcome->status > 299) {
    co_return std::unexpected(
        trackwire::status_failure(outcome->status, outcome->reason).wrap(context));
  }
  // The limit is checked on the body after the transfer has ended. With the default max_bytes of
  // 0, any non-empty body is refused.
  if (outcome->body.size() > download.max_bytes) {
    co_return std::unexpected(
        Error(fmt::format("{}: {} bytes, more than expected", context, outcome->body.size()),
              ErrorKind::parse));
  }
  co_return std::move(outcome->body);
}

}  // namespace tolvena::cache
