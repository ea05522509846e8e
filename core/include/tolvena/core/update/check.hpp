#pragma once
// The update check: fetch the manifest and decide whether it makes an offer
// (a newer release, not dismissed before, with a usable HTTPS link). Every
// way of ending without an offer is logged under
// `tolvena_core::viewmodel::update`.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "tolvena/core/persistence/store.hpp"
#include "tolvena/core/update/manifest.hpp"
#include "trackwire/http/engine.hpp"

namespace tolvena {

// An offered release.
struct UpdateInfo {
  std::string version;  // the manifest's `version`, exactly as served
  std::string downloadUrl;
  friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

}  // namespace tolvena

namespace tolvena::update {

namespace asio = boost::asio;

// GETs `url` with our user agent and a 10-second timeout, TLS verified. A
// transport failure, a status outside 2xx or a body that is no manifest is an
// error.
asio::awaitable<Result<Manifest>> fetch_manifest(std::shared_ptr<trackwire::http::Engine> engine,
                                                 std::string url);

// Fetches the manifest at `url` and weighs it against the running version and
// the dismissed one in the settings of `files`; `dismissed` is a version
// dismissed in this run, which counts even if the settings could not record it.
asio::awaitable<std::optional<UpdateInfo>> check(std::shared_ptr<trackwire::http::Engine> engine,
                                                 std::string url, persistence::Store files,
                                                 std::optional<std::string> dismissed);

}  // namespace tolvena::update
