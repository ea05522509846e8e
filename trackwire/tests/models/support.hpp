#pragma once
// Small helpers for the model tests.

#include <boost/json.hpp>
#include <string>
#include <string_view>

namespace trackwire::testing {

inline std::string text(const boost::json::value& v) {
  return boost::json::serialize(v);
}

// The number of characters (UTF-8 code points) in `s`.
inline std::size_t chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// " at line 1 column C" for the character at byte `offset` of a one-line text.
inline std::string at_column_of(std::string_view line, std::size_t offset) {
  return " at line 1 column " + std::to_string(chars(line.substr(0, offset)) + 1);
}

}  // namespace trackwire::testing
