// A search page ("/search/tracks"): every result read by its "kind", the
// tracks kept and converted.
#include "fuzz_support.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto items = trackwire::convert_search_items(tolvena::fuzz::text(data, size));
  if (!items) {
    FUZZ_CHECK(!items.error().chain().empty());
    return 0;
  }
  for (auto& item : *items) {
    if (auto* raw = std::get_if<trackwire::RawTrack>(&item)) {
      (void)tolvena::info_from_track(tolvena::Track::from_raw(std::move(*raw)));
    }
  }
  return 0;
}
