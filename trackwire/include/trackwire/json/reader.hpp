#pragma once
// The one way to read JSON: walks a parsed value into a record, keeping the
// path of the value being read, and on the first failure records that path
// and a message ("missing field `title`", "invalid type: null, expected a
// string"). Reading stops at the first failure.
//
// A type is read by `read_value(Reader&, const boost::json::value&, T&)`,
// found by argument-dependent lookup in the namespace of `T`; this header
// reads text, booleans, integers, numbers, arrays, objects of one type and
// std::optional.
//
// Two modes. Strict: any failure fails the read. Lenient: an optional value
// (an std::optional member or element, or a member read with `if_present`)
// that does not read is absent instead, so a record with a broken title
// still shows; required values still fail.

#include <array>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trackwire/json/path.hpp"

namespace trackwire::json {

struct ReadFailure {
  Path path;
  std::string message;
  // A failure of the document's shape rather than of one value (an unknown
  // "type"), reported without a path.
  bool shape = false;
};

enum class Mode { strict, lenient };

class Reader {
 public:
  explicit Reader(Mode mode = Mode::strict) : mode_(mode) {}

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

  // An optional member: missing or null leaves `out` empty; another type
  // fails, or in lenient mode leaves `out` empty.
  template <class T>
  bool optional(const boost::json::object& o, std::string_view key, std::optional<T>& out) {
    const boost::json::value* v = o.if_contains(key);
    if (v == nullptr) {
      out.reset();
      return true;
    }
    Scope scope(*this, key);
    return read_value(*this, *v, out);
  }

  // A member with a default: missing leaves `out` as it is; present, even as
  // null, it must read as `T`, or in lenient mode leaves `out` as it is.
  template <class T>
  bool if_present(const boost::json::object& o, std::string_view key, T& out) {
    const boost::json::value* v = o.if_contains(key);
    if (v == nullptr) return true;
    Scope scope(*this, key);
    if (mode_ == Mode::strict) return read_value(*this, *v, out);
    T read{};  // a failure must not leave `out` half written
    if (!read_value(*this, *v, read)) return forgive();
    out = std::move(read);
    return true;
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

  // After an optional value failed to read: in lenient mode the failure is
  // dropped and reading goes on (true); in strict mode it stands (false).
  bool forgive() {
    if (mode_ != Mode::lenient) return false;
    failure_.reset();
    return true;
  }

  Mode mode() const { return mode_; }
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
  Mode mode_;
  std::array<Segment, kMaxDepth> path_;
  std::size_t depth_ = 0;
  std::optional<ReadFailure> failure_;
};

// How a JSON value is described in messages: null, boolean `true`,
// integer `5`, floating point `1.5`, string "abc", an object, an array.
std::string describe(const boost::json::value& v);

// Text checked for its type without a copy.
struct Text {};
// An object whose content is not read.
struct AnyObject {};
// An array whose elements are not read.
struct AnyArray {
  std::size_t size = 0;
};

bool read_value(Reader& r, const boost::json::value& v, std::string& out);
bool read_value(Reader& r, const boost::json::value& v, Text& out);
bool read_value(Reader& r, const boost::json::value& v, AnyObject& out);
bool read_value(Reader& r, const boost::json::value& v, AnyArray& out);
bool read_value(Reader& r, const boost::json::value& v, bool& out);
bool read_value(Reader& r, const boost::json::value& v, std::uint64_t& out);
bool read_value(Reader& r, const boost::json::value& v, std::uint32_t& out);
bool read_value(Reader& r, const boost::json::value& v, std::int64_t& out);
bool read_value(Reader& r, const boost::json::value& v, std::int32_t& out);
// Any number, integers included.
bool read_value(Reader& r, const boost::json::value& v, double& out);

// Null is empty; in lenient mode so is a value that does not read.
template <class T>
bool read_value(Reader& r, const boost::json::value& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (read_value(r, v, out.emplace())) return true;
  out.reset();
  return r.forgive();
}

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

// An object of members of one type, by name.
template <class T>
bool read_value(Reader& r, const boost::json::value& v, std::map<std::string, T>& out) {
  const boost::json::object* o = r.as_object(v);
  if (o == nullptr) return false;
  out.clear();
  for (const auto& member : *o) {
    Reader::Scope scope(r, member.key());
    if (!read_value(r, member.value(), out[std::string(member.key())])) return false;
  }
  return true;
}

}  // namespace trackwire::json
