/*
 * Turns cookie records into a JSON array of objects and back. Writing gives every record all five
 * members, with null for an absent domain, path or expiry. Reading rejects bad syntax, a member
 * repeated anywhere in the text, and a record without its name or value. Each rejection comes with
 * a message that points into the text.
 */
#include "tolvena/core/auth/cookie_blob.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "tolvena/text_position.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/json/locate.hpp"

namespace tolvena {

namespace json = boost::json;

// Found by the reader's templates beside the record it reads.
bool read_value(trackwire::json::Reader& r, const json::value& v, CookieRecord& out) {
  // Anything other than an object fails the record. Name and value must be present; domain, path
  // and expires may be left out.
  const json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "name", out.name) && r.required(*o, "value", out.value) &&
         r.optional(*o, "domain", out.domain) && r.optional(*o, "path", out.path) &&
         r.optional(*o, "expires", out.expires);
}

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
  // The parsed document's memory comes from this arena. doc is declared after it, so it is
  // destroyed first and must not outlive it.
  json::monotonic_resource resource(trackwire::json::first_block_size(blob));
  auto doc = trackwire::json::parse_body(blob, &resource);
  if (!doc) return std::unexpected(Error(trackwire::json::syntax_message(blob, doc.error())));
  // A parsed object keeps only the last of a repeated member, anywhere: which
  // one the writer meant is unknowable.
  if (const auto repeat = trackwire::json::repeated_member(blob))
    return fail("duplicate field `{}`{}", repeat->name, position_suffix(blob, repeat->offset));
  trackwire::json::Reader r;
  std::vector<CookieRecord> cookies;
  // On failure, the reader's recorded failure is turned into a message placed against the blob.
  if (!read_value(r, *doc, cookies))
    return std::unexpected(Error(trackwire::json::failure_text(r.take_failure(), blob)));
  return cookies;
}

}  // namespace tolvena
