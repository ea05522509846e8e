// A link as a person gives it: what reads is a page of the service's own
// origins, and reads the same again.
#include "tolvena/core/service_link.hpp"

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trackwire::Hosts hosts;
  hosts.web_origin = "https://127.0.0.1:47800";
  auto link = tolvena::parse_service_link(tolvena::fuzz::text(data, size), hosts);
  if (!link) {
    FUZZ_CHECK(!link.error().what().empty());
    return 0;
  }
  FUZZ_CHECK(link->url.starts_with("https://soundcloud.com/") ||
             link->url.starts_with("https://127.0.0.1:47800/"));
  auto again = tolvena::parse_service_link(link->url, hosts);
  FUZZ_CHECK(again && again->url == link->url);
  return 0;
}
