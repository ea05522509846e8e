#pragma once
// Parsing a whole text and turning parse and read failures into errors that
// say where: " at line L column C". Trailing data, comments and invalid
// UTF-8 are syntax errors.

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value.hpp>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "tolvena/error.hpp"
#include "trackwire/json/reader.hpp"

namespace trackwire::json {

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

// The message of a failed read; with the body at hand it ends with the
// position of the failing value.
std::string failure_message(const ReadFailure& failure, std::string_view body);

// "{path}: {message}" for a failed read, without the path when the root
// failed; with the body at hand the message ends with the position of the
// failing value. For texts of our own: the files and the release manifest.
std::string failure_text(const ReadFailure& failure, std::string_view body = {});

// A `json_failure_at` error for a failed read of a service's answer; with
// the body at hand the message ends with the position of the failing value.
// `prefix` is the path of the value that was read within its document, if
// it was not the root.
tolvena::Error read_error(ReadFailure failure, std::string_view body = {},
                          std::string_view prefix = {});

// Parses a whole text and reads it as `T`. Errors are the syntax message or
// the `failure_text`.
template <class T>
tolvena::Result<T> read_text(std::string_view text, Mode mode = Mode::strict) {
  boost::json::monotonic_resource resource(first_block_size(text));
  auto doc = parse_body(text, &resource);
  if (!doc) return std::unexpected(tolvena::Error(syntax_message(text, doc.error())));
  Reader r(mode);
  T out{};
  if (!read_value(r, *doc, out))
    return std::unexpected(tolvena::Error(failure_text(r.take_failure(), text)));
  return out;
}

}  // namespace trackwire::json
