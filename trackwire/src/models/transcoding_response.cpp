#include <fmt/format.h>

#include "document.hpp"
#include "locate.hpp"
#include "reader.hpp"
#include "tolvena/text_position.hpp"
#include "trackwire/models/transcoding.hpp"

namespace trackwire {

tolvena::Result<std::string> parse_transcoding_response(std::string_view body) {
  using tolvena::position_suffix;
  boost::json::monotonic_resource resource(detail::first_block_size(body));
  auto doc = detail::parse_body(body, &resource);
  if (!doc) return std::unexpected(tolvena::Error(detail::syntax_message(body, doc.error())));
  const std::size_t root_end = detail::value_end(body, {}).value_or(body.size());
  const boost::json::object* o = doc->if_object();
  if (o == nullptr) {
    return tolvena::fail("invalid type: {}, expected an object{}", detail::describe(*doc),
                         position_suffix(body, root_end));
  }
  // A parsed object keeps only the last of repeated members, so look at the text.
  if (const auto second = detail::repeated_root_member(body, "url"))
    return tolvena::fail("duplicate field `url`{}", position_suffix(body, *second));
  const boost::json::value* url = o->if_contains("url");
  if (url == nullptr)
    return tolvena::fail("missing field `url`{}", position_suffix(body, root_end));
  if (!url->is_string()) {
    const std::size_t end =
        detail::value_end(body, {detail::PathSegment("url")}).value_or(root_end);
    return tolvena::fail("invalid type: {}, expected a string{}", detail::describe(*url),
                         position_suffix(body, end));
  }
  return std::string(url->get_string());
}

}  // namespace trackwire
