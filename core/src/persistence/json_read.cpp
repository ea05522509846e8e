#include "json_read.hpp"

#include <boost/json/parser.hpp>
#include <cstddef>

#include "tolvena/text_position.hpp"

namespace tolvena::json_read {
namespace json = boost::json;

std::unexpected<Error> mismatch(std::string_view path, std::string_view what,
                                const json::value& value) {
  return fail("{}: expected {}, found {}", path, what, describe(value));
}

std::optional<std::uint64_t> to_u64(const json::value& value) {
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64() && value.get_int64() >= 0) {
    return static_cast<std::uint64_t>(value.get_int64());
  }
  return std::nullopt;
}

Result<json::value> parse(std::string_view text) {
  json::parser parser;
  json::error_code ec;
  // `write` insists on one complete value: empty or trailing text is an error.
  const std::size_t consumed = parser.write(text.data(), text.size(), ec);
  if (ec) return fail("{}{}", ec.message(), position_suffix(text, consumed));
  return parser.release();
}

std::string describe(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return "null";
    case json::kind::bool_:
      return "a boolean";
    case json::kind::int64:
      return value.get_int64() < 0 ? "a negative integer" : "an integer";
    case json::kind::uint64:
      return "an integer";
    case json::kind::double_:
      return "a number with a fraction or exponent";
    case json::kind::string:
      return "a string";
    case json::kind::array:
      return "an array";
    case json::kind::object:
      return "an object";
  }
  return "an unknown value";
}

Result<const json::object*> as_object(const json::value& value, std::string_view path) {
  if (!value.is_object()) return mismatch(path, "an object", value);
  return &value.get_object();
}

Result<std::uint64_t> as_u64(const json::value& value, std::string_view path) {
  if (auto n = to_u64(value)) return *n;
  return mismatch(path, "an unsigned integer", value);
}

Result<std::string> as_string(const json::value& value, std::string_view path) {
  if (!value.is_string()) return mismatch(path, "a string", value);
  return std::string(value.get_string());
}

}  // namespace tolvena::json_read
