/*
 * Fetches the update manifest over HTTP and decides whether to offer an update. An offer needs
 * four things: a successful 2xx fetch, a version newer than the running one, a version not
 * dismissed in stored settings or by the caller, and an https download link. Every other outcome
 * is logged and yields no offer.
 */
#include "tolvena/core/update/check.hpp"

#include <chrono>

#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/update/version.hpp"
#include "tolvena/log.hpp"

namespace tolvena::update {
namespace {

// The timeout bounds the whole request, redirects included.
constexpr std::chrono::seconds kTimeout{10};

const auto& logger() {
  static const auto log = log::get("tolvena_core::viewmodel::update");
  return log;
}

}  // namespace

asio::awaitable<Result<Manifest>> fetch_manifest(std::shared_ptr<trackwire::http::Engine> engine,
                                                 std::string url) {
  trackwire::http::Request request;
  request.method = "GET";
  request.url = std::move(url);
  request.headers = {{"Accept", "application/json"}};
  request.user_agent = std::string(kUserAgent);
  request.total_timeout = kTimeout;
  // The site may move the manifest behind a redirect.
  request.follow_redirects = true;
  auto outcome = co_await engine->perform(std::move(request), nullptr);
  // Transport failures pass through as they are. Only a status outside 200–299 becomes a status
  // error.
  if (!outcome) co_return std::unexpected(outcome.error());
  if (outcome->status < 200 || outcome->status > 299) {
    co_return std::unexpected(trackwire::status_failure(outcome->status, outcome->reason));
  }
  co_return parse_manifest(outcome->body);
}

asio::awaitable<std::optional<UpdateInfo>> check(std::shared_ptr<trackwire::http::Engine> engine,
                                                 std::string url, persistence::Store files,
                                                 std::optional<std::string> dismissed) {
  // `url` is passed as a copy because it is still needed for the log line below.
  auto manifest = co_await fetch_manifest(std::move(engine), url);
  if (!manifest) {
    logger()->debug("update: check against {} failed: {}", url, manifest.error().chain());
    co_return std::nullopt;
  }
  // Settings are read each time, so a dismissal saved since the last check counts.
  const auto settings = files.load_settings();
  if (!is_newer(manifest->version, kRunningVersion)) {
    logger()->debug("update: running {}, site has {} - nothing to offer", kRunningVersion,
                    manifest->version);
    co_return std::nullopt;
  }
  // The dismissed version is compared as an exact string, so "v1.2.0" does not match "1.2.0".
  if (settings.dismissed_update_version == manifest->version || dismissed == manifest->version) {
    logger()->debug("update: {} already dismissed", manifest->version);
    co_return std::nullopt;
  }
  // A missing link is logged as a warning because the manifest did advertise a version.
  auto link = manifest->download_url();
  if (!link) {
    logger()->warn("update: {} advertised with no usable download link", manifest->version);
    co_return std::nullopt;
  }
  logger()->info("update: {} available (running {})", manifest->version, kRunningVersion);
  // Every failure above ends as `nullopt`, so a caller cannot tell "no update" from "check
  // failed".
  co_return UpdateInfo{manifest->version, std::move(*link)};
}

}  // namespace tolvena::update
