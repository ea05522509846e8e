#include "trackwire/hosts.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>

#include "tolvena/ascii.hpp"
#include "tolvena/log.hpp"

namespace trackwire {
namespace {

namespace ascii = tolvena::ascii;

void override_from(const char* variable, const std::optional<std::string>& value,
                   std::string& origin) {
  if (!value || value->empty()) return;
  std::string normal = normalise_origin(*value);
  if (normal.empty()) {
    tolvena::log::get("trackwire::hosts")
        ->warn("{}={} is not an http(s) origin; using {}", variable, *value, origin);
    return;
  }
  origin = std::move(normal);
}

}  // namespace

std::string normalise_origin(const std::string& text) {
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return {};
  const std::string scheme = ascii::lower(std::string(parsed->scheme()));
  if (scheme != "http" && scheme != "https") return {};
  if (!parsed->has_authority() || parsed->host().empty() || parsed->has_userinfo()) return {};
  if (!(parsed->path().empty() || parsed->path() == "/") || parsed->has_query() ||
      parsed->has_fragment()) {
    return {};
  }
  std::string out = scheme + "://" + ascii::lower(std::string(parsed->encoded_host()));
  if (parsed->has_port()) out += ":" + std::string(parsed->port());
  return out;
}

Hosts Hosts::from(const tolvena::Environment& env) {
  Hosts hosts;
  override_from("TOLVENA_API_BASE", env.api_base, hosts.api_base);
  override_from("TOLVENA_WEB_ORIGIN", env.web_origin, hosts.web_origin);
  override_from("TOLVENA_ASSET_ORIGIN", env.asset_origin, hosts.asset_origin);
  override_from("TOLVENA_WAVE_ORIGIN", env.wave_origin, hosts.wave_origin);
  return hosts;
}

std::string Hosts::host_of(const std::string& origin) {
  auto parsed = boost::urls::parse_absolute_uri(origin);
  if (!parsed) return {};
  return ascii::lower(std::string(parsed->encoded_host()));
}

}  // namespace trackwire
