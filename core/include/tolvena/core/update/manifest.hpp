#pragma once
// The release manifest: a JSON object at a fixed HTTPS address that names the
// newest release and where to download it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tolvena/error.hpp"

namespace tolvena::update {

inline constexpr std::string_view kDefaultManifestUrl = "https://tolvena.vardell.io/latest.json";
// The `downloads` entry for this platform.
inline constexpr std::string_view kDownloadKey = "linux";

struct Manifest {
  std::string version;                           // as served
  std::string url;                               // the release's page or file
  std::map<std::string, std::string> downloads;  // platform -> link

  // This platform's HTTPS download link, else the general HTTPS `url`,
  // else nothing: a plain-HTTP link is never offered.
  std::optional<std::string> download_url() const;
};

// `version` and `url` are required strings, `downloads` an optional object of
// strings; other keys are ignored. Anything else fails the whole text.
Result<Manifest> parse_manifest(std::string_view text);

// The address configured (TOLVENA_UPDATE_URL) when it is valid UTF-8, even
// empty, else the default address.
std::string manifest_url(const std::optional<std::string>& configured);

}  // namespace tolvena::update
