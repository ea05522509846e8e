// Finding repeated member names: a repeat is reported exactly when some
// object of the text lost members when parsed, at a member name, with the
// path the text walker finds there. The member count of the text comes
// from Boost.JSON's own event parser, independent of the finder.
#include <boost/json/basic_parser_impl.hpp>

#include "fuzz_support.hpp"
#include "trackwire/json/locate.hpp"
#include "trackwire/models/json.hpp"

namespace {

namespace bj = boost::json;

// Counts member names; everything else passes.
struct MemberCounter {
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);
  std::size_t members = 0;

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_object_begin(bj::error_code&) { return true; }
  bool on_object_end(std::size_t, bj::error_code&) { return true; }
  bool on_array_begin(bj::error_code&) { return true; }
  bool on_array_end(std::size_t, bj::error_code&) { return true; }
  bool on_key_part(bj::string_view, std::size_t, bj::error_code&) { return true; }
  bool on_key(bj::string_view, std::size_t, bj::error_code&) {
    ++members;
    return true;
  }
  bool on_string_part(bj::string_view, std::size_t, bj::error_code&) { return true; }
  bool on_string(bj::string_view, std::size_t, bj::error_code&) { return true; }
  bool on_number_part(bj::string_view, bj::error_code&) { return true; }
  bool on_int64(std::int64_t, bj::string_view, bj::error_code&) { return true; }
  bool on_uint64(std::uint64_t, bj::string_view, bj::error_code&) { return true; }
  bool on_double(double, bj::string_view, bj::error_code&) { return true; }
  bool on_bool(bool, bj::error_code&) { return true; }
  bool on_null(bj::error_code&) { return true; }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

std::size_t members_kept(const bj::value& v) {
  std::size_t n = 0;
  if (const auto* o = v.if_object()) {
    n += o->size();
    for (const auto& member : *o) n += members_kept(member.value());
  } else if (const auto* a = v.if_array()) {
    for (const auto& element : *a) n += members_kept(element);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tolvena::fuzz::text(data, size);
  auto doc = trackwire::parse_document(text);
  if (!doc) return 0;

  bj::parse_options options;
  options.max_depth = 64;  // as deep as the documents the readers parse
  bj::basic_parser<MemberCounter> counter(options);
  bj::error_code ec;
  counter.write_some(false, text.data(), text.size(), ec);
  FUZZ_CHECK(!ec);
  const bool repeats = counter.handler().members > members_kept(doc->value());

  const auto repeat = trackwire::json::repeated_member(text);
  FUZZ_CHECK(repeat.has_value() == repeats);
  if (!repeat) return 0;
  FUZZ_CHECK(repeat->offset < text.size() && text[repeat->offset] == '"');
  // The path, as the older walker of the text finds it at that offset.
  FUZZ_CHECK(trackwire::json::path_at(text, repeat->offset) == repeat->path);
  // A member on the path may itself repeat later and replace what holds the
  // repeat in the parsed value; only the root is sure to be there.
  if (repeat->path.empty()) FUZZ_CHECK(doc->value().as_object().contains(repeat->name));

  // Looking for that name alone finds the same repeat.
  const auto named = trackwire::json::repeated_member(text, {.name = repeat->name});
  FUZZ_CHECK(named == repeat);
  const auto root = trackwire::json::repeated_member(text, {.root_only = true});
  FUZZ_CHECK(!root || root->path.empty());
  return 0;
}
