/*
 * Reads waveform and comment documents. Each record type has one static field table of member
 * names and member pointers, built on the first call and reused. The table reads the object's
 * members into the record once as_object has confirmed an object. Comment pages read each element
 * with its own Reader, so a bad comment is counted rather than failing the page.
 */
#include "document_read.hpp"
#include "trackwire/json/fields.hpp"
#include "trackwire/models/moments.hpp"

namespace trackwire {

using json::Fields;
using json::FieldTable;
using json::Reader;

bool read_value(Reader& r, const boost::json::value& v, WaveformDoc& out) {
  using F = Fields<WaveformDoc>;
  // As a function-local static, the table is initialized once, thread-safely, on first use.
  static const FieldTable<WaveformDoc> table{
      F::member<&WaveformDoc::width>("width"),
      F::member<&WaveformDoc::height>("height"),
      F::member<&WaveformDoc::samples>("samples"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, Commenter& out) {
  using F = Fields<Commenter>;
  static const FieldTable<Commenter> table{
      F::member<&Commenter::id>("id"),
      F::member<&Commenter::username>("username"),
      F::member<&Commenter::avatar_url>("avatar_url"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, Comment& out) {
  using F = Fields<Comment>;
  static const FieldTable<Comment> table{
      F::member<&Comment::id>("id"),
      F::member<&Comment::body>("body"),
      F::member<&Comment::timestamp>("timestamp"),
      F::member<&Comment::user>("user"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

tolvena::Result<WaveformDoc> convert_waveform(std::string_view body) {
  return read_document<WaveformDoc>(body);
}

tolvena::Result<CommentPage> convert_comment_page(std::string_view body) {
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  if (!doc) return std::unexpected(syntax_failure(body, doc.error()));
  auto elements = page_collection(*doc);
  if (!elements) return std::unexpected(std::move(elements).error());
  CommentPage page;
  page.comments.reserve((*elements)->size());
  // An element that does not read is counted and skipped: one odd comment
  // should not hide the others.
  for (const auto& element : **elements) {
    // A fresh Reader for each element keeps a failure from carrying over to the next one.
    Reader r;
    Comment comment;
    if (read_value(r, element, comment))
      page.comments.push_back(std::move(comment));
    else
      ++page.skipped;
  }
  // get_object is safe because page_collection succeeds only for an object root. A missing or
  // non-string next_href leaves the field as default-constructed.
  if (const boost::json::value* next = doc->get_object().if_contains("next_href");
      next != nullptr && next->is_string()) {
    // The string is copied out because the parsed tree and its resource are freed on return.
    page.next_href = std::string(next->get_string());
  }
  return page;
}

}  // namespace trackwire
