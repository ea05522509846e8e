/*
 * Describes JSON values for messages and reads them into C++ types, recording failures on a
 * Reader. Each read_value overload checks the value's kind and range, then either stores the
 * result and returns true or calls one of the Reader's failure methods. Those methods format a
 * message with describe and return false, so a read can end with `return r.wrong_type(...)`. fail
 * attaches the Reader's current path, while fail_shape records a message with no path. Each
 * failure replaces the one stored before it.
 */
#include "trackwire/json/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <limits>
#include <span>

namespace trackwire::json {
namespace {

// Long strings are cut in messages; a whole description helps nobody.
constexpr std::size_t kQuotedChars = 40;

// Characters are counted by their lead bytes, skipping continuation bytes (10xxxxxx), and the cut
// falls before the lead byte of character chars + 1, so no multi-byte character is split. With
// chars 2, `héllo` gives `hé`, and a shorter string comes back whole.
std::string_view cut_utf8(std::string_view s, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if ((byte & 0xC0) != 0x80 && seen++ == chars) return s.substr(0, i);
  }
  return s;
}

}  // namespace

std::string describe(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      return "null";
    case boost::json::kind::bool_:
      return fmt::format("boolean `{}`", v.get_bool());
    case boost::json::kind::int64:
      return fmt::format("integer `{}`", v.get_int64());
    case boost::json::kind::uint64:
      return fmt::format("integer `{}`", v.get_uint64());
    case boost::json::kind::double_: {
      // Shortest form, but never one that reads as an integer: 1.0, not 1.
      const std::string number = fmt::format("{}", v.get_double());
      // Text without a '.', an exponent, or the 'n' of inf and nan reads as an integer and gets
      // '.0': `1` becomes `1.0`, while `1e+20` stays as it is.
      const bool integral = number.find_first_of(".eEn") == std::string::npos;
      return fmt::format("floating point `{}{}`", number, integral ? ".0" : "");
    }
    case boost::json::kind::string: {
      const boost::json::string& s = v.get_string();
      // The string is cut to kQuotedChars characters, and the size comparison shows whether
      // anything was dropped, which adds '...'.
      const std::string_view shown = cut_utf8(s, kQuotedChars);
      // serialize() quotes and escapes control characters.
      return fmt::format("string {}{}", boost::json::serialize(boost::json::string_view(shown)),
                         shown.size() < s.size() ? "..." : "");
    }
    case boost::json::kind::object:
      return "an object";
    case boost::json::kind::array:
      return "an array";
  }
  // This is reached only if kind() returns something outside the eight enumerators handled above.
  return "a value";
}

// Returns null after recording the failure, so callers test the pointer and stop.
const boost::json::object* Reader::as_object(const boost::json::value& v) {
  const boost::json::object* o = v.if_object();
  if (o == nullptr) wrong_type(v, "an object");
  return o;
}

bool Reader::missing(std::string_view key) {
  return fail(fmt::format("missing field `{}`", key));
}

bool Reader::wrong_type(const boost::json::value& v, std::string_view expected) {
  return fail(fmt::format("invalid type: {}, expected {}", describe(v), expected));
}

bool Reader::invalid_value(const boost::json::value& v, std::string_view expected) {
  return fail(fmt::format("invalid value: {}, expected {}", describe(v), expected));
}

// Copies the first depth_ segments of path_, capped at kMaxDepth, so deeper segments are left out.
// An index_plus_one of 0 marks a member name; otherwise it holds the index plus one, so index 0 is
// stored as 1.
bool Reader::fail(std::string message) {
  ReadFailure failure{{}, std::move(message)};
  failure.path.reserve(std::min(depth_, kMaxDepth));
  for (const auto& segment : std::span(path_).first(std::min(depth_, kMaxDepth))) {
    if (segment.index_plus_one == 0)
      failure.path.emplace_back(std::string(segment.key));
    else
      failure.path.emplace_back(segment.index_plus_one - 1);
  }
  failure_ = std::move(failure);
  return false;
}

// The path stays empty, and the failure's third member is set, which fail leaves at its default.
bool Reader::fail_shape(std::string message) {
  failure_ = ReadFailure{{}, std::move(message), true};
  return false;
}

bool read_value(Reader& r, const boost::json::value& v, std::string& out) {
  const boost::json::string* s = v.if_string();
  if (s == nullptr) return r.wrong_type(v, "a string");
  out.assign(s->data(), s->size());
  return true;
}

// Only the kind is checked; nothing is stored.
bool read_value(Reader& r, const boost::json::value& v, Text&) {
  return v.is_string() || r.wrong_type(v, "a string");
}

bool read_value(Reader& r, const boost::json::value& v, AnyObject&) {
  return v.is_object() || r.wrong_type(v, "an object");
}

// Only the element count is kept.
bool read_value(Reader& r, const boost::json::value& v, AnyArray& out) {
  const boost::json::array* a = v.if_array();
  if (a == nullptr) return r.wrong_type(v, "an array");
  out.size = a->size();
  return true;
}

bool read_value(Reader& r, const boost::json::value& v, bool& out) {
  const bool* b = v.if_bool();
  if (b == nullptr) return r.wrong_type(v, "a boolean");
  out = *b;
  return true;
}

bool read_value(Reader& r, const boost::json::value& v, std::uint64_t& out) {
  if (const std::int64_t* i = v.if_int64()) {
    // A negative integer has the right type but is out of range, so it is an invalid value rather
    // than a wrong type.
    if (*i < 0) return r.invalid_value(v, "u64");
    out = static_cast<std::uint64_t>(*i);
    return true;
  }
  if (const std::uint64_t* u = v.if_uint64()) {
    out = *u;
    return true;
  }
  return r.wrong_type(v, "u64");
}

bool read_value(Reader& r, const boost::json::value& v, std::uint32_t& out) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t wide = 0;
  if (const std::int64_t* i = v.if_int64()) {
    // The bounds are 0 to 4294967295; 4294967296 parses as int64 and fails here as an invalid
    // value.
    if (*i < 0 || static_cast<std::uint64_t>(*i) > kMax) return r.invalid_value(v, "u32");
    wide = static_cast<std::uint64_t>(*i);
  } else if (const std::uint64_t* u = v.if_uint64()) {
    if (*u > kMax) return r.invalid_value(v, "u32");
    wide = *u;
  } else {
    return r.wrong_type(v, "u32");
  }
  out = static_cast<std::uint32_t>(wide);
  return true;
}

bool read_value(Reader& r, const boost::json::value& v, std::int64_t& out) {
  if (const std::int64_t* i = v.if_int64()) {
    out = *i;
    return true;
  }
  // Parsed text keeps only integers above the int64 range as uint64, but a
  // value built in code may hold any unsigned number.
  if (const std::uint64_t* u = v.if_uint64()) {
    if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return r.invalid_value(v, "i64");
    out = static_cast<std::int64_t>(*u);
    return true;
  }
  return r.wrong_type(v, "i64");
}

bool read_value(Reader& r, const boost::json::value& v, std::int32_t& out) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (const std::int64_t* i = v.if_int64()) {
    // Both integer kinds are checked against the int32 bounds before narrowing, so 2147483648 is
    // rejected as an invalid value.
    if (*i < kMin || *i > kMax) return r.invalid_value(v, "i32");
    out = static_cast<std::int32_t>(*i);
    return true;
  }
  if (const std::uint64_t* u = v.if_uint64()) {
    if (*u > static_cast<std::uint64_t>(kMax)) return r.invalid_value(v, "i32");
    out = static_cast<std::int32_t>(*u);
    return true;
  }
  return r.wrong_type(v, "i32");
}

bool read_value(Reader& r, const boost::json::value& v, double& out) {
  // Any numeric kind is accepted, integers included, and converted to double.
  if (!v.is_number()) return r.wrong_type(v, "f64");
  out = v.to_number<double>();
  return true;
}

}  // namespace trackwire::json
