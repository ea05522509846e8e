// A reposts page ("/stream/users/{id}/reposts"): the reposted track's id of
// each element, when it has one.
#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = trackwire::parse_document(tolvena::fuzz::text(data, size));
  if (!doc) return 0;
  const auto* root = doc->value().if_object();
  const auto* collection = root != nullptr ? root->if_contains("collection") : nullptr;
  if (collection == nullptr || !collection->is_array()) return 0;
  for (const auto& element : collection->get_array()) {
    if (auto id = trackwire::repost_track_id(element)) {
      // Only a non-negative integer "track"."id" counts.
      const auto& v = element.as_object().at("track").as_object().at("id");
      FUZZ_CHECK(v.is_uint64() ? v.get_uint64() == *id
                               : v.is_int64() && v.get_int64() >= 0 &&
                                     static_cast<std::uint64_t>(v.get_int64()) == *id);
    }
  }
  return 0;
}
