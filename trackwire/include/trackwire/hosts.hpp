#pragma once
// The service's origins (scheme, host and optional port). They come from
// TOLVENA_API_BASE, TOLVENA_WEB_ORIGIN, TOLVENA_ASSET_ORIGIN and
// TOLVENA_WAVE_ORIGIN so that a local
// stand-in can take the service's place; everything derived from a host (API
// URLs, the next-page prefix, discovery, cookie origin, Origin and Referer)
// derives from these.

#include <string>

#include "tolvena/environment.hpp"

namespace trackwire {

struct Hosts {
  std::string api_base = "https://api-v2.soundcloud.com";
  std::string web_origin = "https://soundcloud.com";
  std::string asset_origin = "https://a-v2.sndcdn.com";
  // Waveforms, which older tracks name by an image on another host.
  std::string wave_origin = "https://wave.sndcdn.com";

  // The origins the environment names; a malformed one is logged and the
  // default kept.
  static Hosts from(const tolvena::Environment& env);

  // Host name without scheme or port, lower-cased ("soundcloud.com").
  static std::string host_of(const std::string& origin);

  friend bool operator==(const Hosts&, const Hosts&) = default;
};

// An origin normalised to "scheme://host[:port]" (trailing "/" removed, scheme
// and host lower-cased), or empty when the text is not an http(s) origin.
std::string normalise_origin(const std::string& text);

}  // namespace trackwire
