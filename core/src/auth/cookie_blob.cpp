#include "tolvena/core/auth/cookie_blob.hpp"

#include <fmt/format.h>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <set>

#include "tolvena/text_position.hpp"
#include "trackwire/models/json.hpp"

namespace tolvena {
namespace {

namespace json = boost::json;

// Finds a member name repeated within one object, anywhere in the document;
// a parsed value would silently keep only the last one.
struct DuplicateFinder {
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  std::vector<std::set<std::string>> objects;
  std::string key;
  std::optional<std::string> duplicate;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    objects.emplace_back();
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) {
    objects.pop_back();
    return true;
  }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t, json::error_code&) { return true; }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    key.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
    key.append(s.data(), s.size());
    if (!objects.back().insert(key).second) {
      duplicate = key;
      ec = json::error::syntax;  // stop here; the caller reports the duplicate
      return false;
    }
    key.clear();
    return true;
  }
  bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return true; }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return true; }
  bool on_double(double, json::string_view, json::error_code&) { return true; }
  bool on_bool(bool, json::error_code&) { return true; }
  bool on_null(json::error_code&) { return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

Result<std::optional<std::string>> optional_string(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return fail("invalid type for `{}`, expected a string or null", key);
  return std::optional<std::string>(std::string(v->get_string()));
}

}  // namespace

std::string write_cookie_blob(const std::vector<CookieRecord>& cookies) {
  json::array out;
  out.reserve(cookies.size());
  for (const auto& c : cookies) {
    json::object o;  // keeps insertion order
    o["name"] = c.name;
    o["value"] = c.value;
    o["domain"] = c.domain ? json::value(*c.domain) : json::value(nullptr);
    o["path"] = c.path ? json::value(*c.path) : json::value(nullptr);
    o["expires"] = c.expires ? json::value(*c.expires) : json::value(nullptr);
    out.push_back(std::move(o));
  }
  return json::serialize(out);
}

Result<std::vector<CookieRecord>> read_cookie_blob(std::string_view blob) {
  auto parsed = trackwire::parse_json(blob);
  if (!parsed) return std::unexpected(parsed.error());
  {
    json::basic_parser<DuplicateFinder> finder(json::parse_options{});
    json::error_code ec;
    const std::size_t used = finder.write_some(false, blob.data(), blob.size(), ec);
    if (finder.handler().duplicate) {
      return fail("duplicate field `{}`{}", *finder.handler().duplicate,
                  position_suffix(blob, used));
    }
  }
  const json::array* items = parsed->if_array();
  if (items == nullptr)
    return fail("invalid type, expected an array of cookies{}", position_suffix(blob, 0));
  std::vector<CookieRecord> out;
  out.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    const json::object* o = (*items)[i].if_object();
    if (o == nullptr) return fail("[{}]: invalid type, expected a cookie object", i);
    CookieRecord c;
    for (const char* key : {"name", "value"}) {
      const json::value* v = o->if_contains(key);
      if (v == nullptr) return fail("[{}]: missing field `{}`", i, key);
      if (!v->is_string()) return fail("[{}]: invalid type for `{}`, expected a string", i, key);
      (key[0] == 'n' ? c.name : c.value) = std::string(v->get_string());
    }
    auto domain = optional_string(*o, "domain");
    auto path = optional_string(*o, "path");
    if (!domain) return std::unexpected(std::move(domain.error()).wrap(fmt::format("[{}]", i)));
    if (!path) return std::unexpected(std::move(path.error()).wrap(fmt::format("[{}]", i)));
    c.domain = std::move(*domain);
    c.path = std::move(*path);
    if (const json::value* e = o->if_contains("expires"); e != nullptr && !e->is_null()) {
      if (e->is_int64()) {
        c.expires = e->get_int64();
      } else if (e->is_uint64() && e->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        c.expires = static_cast<std::int64_t>(e->get_uint64());
      } else {
        return fail("[{}]: invalid type for `expires`, expected an integer or null", i);
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace tolvena
