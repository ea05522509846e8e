#pragma once
// Small strict-reading helpers over Boost.JSON for the files and the release
// manifest: a parse that says where the text broke, and typed reads that name
// the path of a value that has the wrong type.

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tolvena/error.hpp"

namespace tolvena::json_read {

// A whole JSON text; trailing data, comments and invalid UTF-8 are errors.
// The message ends with " at line L column C".
Result<boost::json::value> parse(std::string_view text);

// "a string", "a negative integer", ... for messages.
std::string describe(const boost::json::value& value);

// The value as an unsigned 64-bit integer; nothing for any other value.
std::optional<std::uint64_t> to_u64(const boost::json::value& value);

// "{path}: expected {what}, found {describe(value)}".
std::unexpected<Error> mismatch(std::string_view path, std::string_view what,
                                const boost::json::value& value);

// Typed reads that fail with `mismatch`.
Result<const boost::json::object*> as_object(const boost::json::value& value,
                                             std::string_view path);
Result<std::uint64_t> as_u64(const boost::json::value& value, std::string_view path);
Result<std::string> as_string(const boost::json::value& value, std::string_view path);

}  // namespace tolvena::json_read
