#pragma once
// Reading a page address of the service's web site from what a person gave:
// typed, pasted, dropped or passed on the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tolvena/error.hpp"
#include "trackwire/hosts.hpp"

namespace tolvena {

// A page address of the service, read from what a person gave.
struct ServiceLink {
  // The page, on the service's own web origin, without query or fragment.
  std::string url;
  // "?in=<person>/sets/<playlist>": the playlist the track was shared from.
  std::optional<std::string> inUrl;
  // "#t=1:23" (also "1:02:03", "83", "1m23s"): where the track starts.
  std::uint64_t startMs = 0;
  friend bool operator==(const ServiceLink&, const ServiceLink&) = default;
};

// Reads `text` (surrounding space ignored; the scheme may be left out) as a
// page of soundcloud.com (also www. and m.) or of `hosts.web_origin`. Fails
// with a sentence a person can read: not an address, another site, or an
// address that names no page.
Result<ServiceLink> parse_service_link(std::string_view text, const trackwire::Hosts& hosts);

}  // namespace tolvena
