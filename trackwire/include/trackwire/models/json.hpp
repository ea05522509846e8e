#pragma once
// Parsing the service's answers into Boost.JSON values, with error texts that
// say where the text went wrong ("syntax error at line 3 column 17").

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value.hpp>
#include <memory>
#include <string_view>

#include "tolvena/error.hpp"

namespace trackwire {

// Parses a whole body. The value owns the monotonic resource it allocates
// from, shared among its parts: simple to hold, but each part counts its
// references and the tree is walked when freed. For large pages prefer
// `parse_document`. Errors carry the parser's text with the line and column
// where it stopped.
tolvena::Result<boost::json::value> parse_json(std::string_view body);

// A parsed body together with the memory it lives in, freed at once without
// walking the tree. Read what you need out of it; parts of it must not
// outlive it.
class JsonDocument {
 public:
  JsonDocument(JsonDocument&&) noexcept = default;
  // Assigning would copy the tree into the old document's resource.
  JsonDocument& operator=(JsonDocument&&) = delete;
  ~JsonDocument() = default;

  const boost::json::value& value() const { return value_; }
  const boost::json::value& operator*() const { return value_; }
  const boost::json::value* operator->() const { return &value_; }

 private:
  friend tolvena::Result<JsonDocument> parse_document(std::string_view body);
  // `value` must live in `resource`; moving a value keeps its storage.
  JsonDocument(std::unique_ptr<boost::json::monotonic_resource> resource,
               boost::json::value&& value)
      : resource_(std::move(resource)), value_(std::move(value)) {}

  std::unique_ptr<boost::json::monotonic_resource> resource_;
  boost::json::value value_;  // declared last: released before its resource
};

// Parses a whole body as `parse_json` does, faster: about the cost of
// Boost.JSON's own parse into a monotonic resource.
tolvena::Result<JsonDocument> parse_document(std::string_view body);

}  // namespace trackwire
