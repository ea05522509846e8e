// A page of a track's comments: the reader keeps or counts every element of
// the collection, and a comment it keeps is on the bar only with a moment
// within the track. The first 4 bytes give the track's length.
#include <cstring>

#include "fuzz_support.hpp"
#include "tolvena/core/playback/track_moments.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/models/moments.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t duration_ms = 0;
  if (size >= sizeof duration_ms) {
    std::memcpy(&duration_ms, data, sizeof duration_ms);
    data += sizeof duration_ms;
    size -= sizeof duration_ms;
  }
  const auto body = tolvena::fuzz::text(data, size);
  auto page = trackwire::convert_comment_page(body);
  if (!page) {
    FUZZ_CHECK(!page.error().chain().empty());
    return 0;
  }
  // Every element is either kept or counted.
  const auto value = trackwire::json::parse_body(body, boost::json::storage_ptr());
  FUZZ_CHECK(value.has_value());
  FUZZ_CHECK(page->comments.size() + page->skipped ==
             value->as_object().at("collection").as_array().size());
  for (auto& comment : page->comments) {
    const auto timed = tolvena::timed_comment(std::move(comment), duration_ms);
    if (timed && duration_ms > 0) FUZZ_CHECK(timed->atMs <= duration_ms);
  }
  return 0;
}
