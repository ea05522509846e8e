#include "tolvena/text_position.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/json/locate.hpp"
#include "trackwire/json/reader.hpp"
#include "trackwire/models/transcoding.hpp"

namespace trackwire {

tolvena::Result<std::string> parse_transcoding_response(std::string_view body) {
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  if (!doc) return std::unexpected(tolvena::Error(json::syntax_message(body, doc.error())));
  json::Reader r;
  std::string url;
  const boost::json::object* o = r.as_object(*doc);
  if (o != nullptr) {
    // Two addresses in one answer: which one the service meant is unknowable.
    if (const auto repeat = json::repeated_member(body, {.root_only = true, .name = "url"})) {
      return tolvena::fail("duplicate field `url`{}",
                           tolvena::position_suffix(body, repeat->offset));
    }
    if (r.required(*o, "url", url)) return url;
  }
  // The answer is one member deep, so its messages go without a path.
  return std::unexpected(tolvena::Error(json::failure_message(r.take_failure(), body)));
}

}  // namespace trackwire
