#pragma once
// The steps every reader of a whole response body shares: parse and read one
// record, or find the page's "collection" array.

#include <boost/json/monotonic_resource.hpp>

#include "trackwire/client/error.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/json/locate.hpp"
#include "trackwire/json/path.hpp"
#include "trackwire/json/reader.hpp"

namespace trackwire {

// A syntax error, with the path where it happened.
inline tolvena::Error syntax_failure(std::string_view body, const json::SyntaxFailure& failure) {
  return json_failure_at(json::render_path(json::path_at(body, failure.offset)),
                         json::syntax_message(body, failure));
}

// Parses `body` and reads it as one `T` with its `read_value`; a syntax error
// names the path where it happened.
template <class T>
tolvena::Result<T> read_document(std::string_view body) {
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  if (!doc) return std::unexpected(syntax_failure(body, doc.error()));
  json::Reader r;
  T out;
  if (!read_value(r, *doc, out)) return std::unexpected(json::read_error(r.take_failure(), body));
  return out;
}

// The array under a page's "collection", or a shape failure saying what is missing.
inline tolvena::Result<const boost::json::array*> page_collection(const boost::json::value& doc) {
  const boost::json::object* root = doc.if_object();
  const boost::json::value* collection = root ? root->if_contains("collection") : nullptr;
  if (collection == nullptr)
    return std::unexpected(shape_failure("No `collection` field in the JSON"));
  const boost::json::array* elements = collection->if_array();
  if (elements == nullptr)
    return std::unexpected(shape_failure("The `collection` field is not an array"));
  return elements;
}

}  // namespace trackwire
