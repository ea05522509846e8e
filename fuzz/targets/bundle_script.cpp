// A script bundle: the client id it carries, if any, is a non-empty text
// without quotes that the bundle really contains.
#include "fuzz_support.hpp"
#include "trackwire/client/discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = tolvena::fuzz::text(data, size);
  const std::string id = trackwire::client_id_in(script);
  if (id.empty()) return 0;
  FUZZ_CHECK(id.find('"') == std::string::npos);
  FUZZ_CHECK(script.find("client_id:\"" + id + "\"") != std::string_view::npos);
  return 0;
}
