#pragma once
// Parsing a body and turning read failures into the request layer's errors.

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value.hpp>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "reader.hpp"
#include "trackwire/client/error.hpp"

namespace trackwire::detail {

struct SyntaxFailure {
  std::size_t offset;   // where the parser stopped
  std::string message;  // the parser's text, without a position
};

// Parses into `storage`. With a monotonic resource held by the caller (not
// shared) the whole value is released at once, without walking it.
std::expected<boost::json::value, SyntaxFailure> parse_body(std::string_view body,
                                                            boost::json::storage_ptr storage);

// The first block size of a monotonic resource for the value tree of a
// body. Keep the resource's own type when passing it: the storage only skips
// freeing the tree when it sees a `monotonic_resource*`.
std::size_t first_block_size(std::string_view body);

// The parser's text followed by " at line L column C".
std::string syntax_message(std::string_view body, const SyntaxFailure& failure);

// A `json_failure_at` error for a failed read; with the body at hand the message
// ends with the position of the failing value. `prefix` is the path of the
// value that was read within its document, if it was not the root.
tolvena::Error read_error(ReadFailure failure, std::string_view body = {},
                          std::string_view prefix = {});

}  // namespace trackwire::detail
