#pragma once
// The machinery of the strict readers: walks a parsed value into a record,
// keeping the path of the value being read, and on the first failure records
// that path and a message ("missing field `title`", "invalid type: null,
// expected a string"). Reading stops at the first failure.

#include <array>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "path.hpp"

namespace trackwire::detail {

struct ReadFailure {
  Path path;
  std::string message;
  // A failure of the document's shape rather than of one value (an unknown
  // "type"), reported without a path.
  bool shape = false;
};

class Reader {
 public:
  // Keeps a member name or array position on the path for its lifetime.
  class Scope {
   public:
    Scope(Reader& reader, std::string_view key) : reader_(reader) { reader_.push(Segment{key, 0}); }
    Scope(Reader& reader, std::size_t index) : reader_(reader) {
      reader_.push(Segment{{}, index + 1});
    }
    ~Scope() { --reader_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Reader& reader_;
  };

  // A required member: missing, null or mistyped fails.
  template <class T>
  bool required(const boost::json::object& o, std::string_view key, T& out) {
    const boost::json::value* v = o.if_contains(key);
    if (v == nullptr) return missing(key);
    Scope scope(*this, key);
    return read_value(*this, *v, out);
  }

  // An optional member: missing or null leaves `out` empty; another type fails.
  template <class T>
  bool optional(const boost::json::object& o, std::string_view key, std::optional<T>& out) {
    const boost::json::value* v = o.if_contains(key);
    if (v == nullptr || v->is_null()) {
      out.reset();
      return true;
    }
    Scope scope(*this, key);
    return read_value(*this, *v, out.emplace());
  }

  // An optional member checked for its type and not kept.
  template <class T>
  bool check_optional(const boost::json::object& o, std::string_view key) {
    std::optional<T> sink;
    return optional(o, key, sink);
  }

  // The value as an object, or a type failure.
  const boost::json::object* as_object(const boost::json::value& v);

  // Failures; each returns false so that readers can `return r.missing(...)`.
  bool missing(std::string_view key);
  bool wrong_type(const boost::json::value& v, std::string_view expected);
  bool invalid_value(const boost::json::value& v, std::string_view expected);
  bool fail(std::string message);
  bool fail_shape(std::string message);

  bool failed() const { return failure_.has_value(); }
  const ReadFailure& failure() const { return *failure_; }
  ReadFailure take_failure() { return std::move(*failure_); }

 private:
  // Views into member names that outlive the read (literals or the parsed value).
  struct Segment {
    std::string_view key;
    std::size_t index_plus_one;  // 0 for a member name
  };
  // A reader is made per element of a page, so the path lives inline rather
  // than on the heap. The records nest about ten deep; a deeper path keeps
  // its first levels only.
  static constexpr std::size_t kMaxDepth = 32;
  void push(Segment segment) {
    if (depth_ < kMaxDepth) path_[depth_] = segment;
    ++depth_;
  }
  std::array<Segment, kMaxDepth> path_;
  std::size_t depth_ = 0;
  std::optional<ReadFailure> failure_;
};

// How a JSON value is described in messages: null, boolean `true`,
// integer `5`, floating point `1.5`, string "abc", an object, an array.
std::string describe(const boost::json::value& v);

// Text checked for its type without a copy.
struct Text {};

bool read_value(Reader& r, const boost::json::value& v, std::string& out);
bool read_value(Reader& r, const boost::json::value& v, Text& out);
bool read_value(Reader& r, const boost::json::value& v, bool& out);
bool read_value(Reader& r, const boost::json::value& v, std::uint64_t& out);
bool read_value(Reader& r, const boost::json::value& v, std::int64_t& out);
bool read_value(Reader& r, const boost::json::value& v, std::int32_t& out);

template <class T>
bool read_value(Reader& r, const boost::json::value& v, std::vector<T>& out) {
  const boost::json::array* a = v.if_array();
  if (a == nullptr) return r.wrong_type(v, "an array");
  out.clear();
  out.reserve(a->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    Reader::Scope scope(r, i);
    if (!read_value(r, (*a)[i], out.emplace_back())) return false;
  }
  return true;
}

}  // namespace trackwire::detail
