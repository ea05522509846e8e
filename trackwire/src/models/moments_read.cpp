#include <boost/json/monotonic_resource.hpp>

#include "trackwire/client/error.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/json/fields.hpp"
#include "trackwire/json/locate.hpp"
#include "trackwire/json/path.hpp"
#include "trackwire/models/moments.hpp"

namespace trackwire {

using json::Fields;
using json::FieldTable;
using json::Reader;

bool read_value(Reader& r, const boost::json::value& v, WaveformDoc& out) {
  using F = Fields<WaveformDoc>;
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

namespace {

template <class Parsed>
tolvena::Result<Parsed> syntax_failure(std::string_view body, const json::SyntaxFailure& failure) {
  return std::unexpected(json_failure_at(json::render_path(json::path_at(body, failure.offset)),
                                         json::syntax_message(body, failure)));
}

}  // namespace

tolvena::Result<WaveformDoc> convert_waveform(std::string_view body) {
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  if (!doc) return syntax_failure<WaveformDoc>(body, doc.error());
  Reader r;
  WaveformDoc out;
  if (!read_value(r, *doc, out)) return std::unexpected(json::read_error(r.take_failure(), body));
  return out;
}

tolvena::Result<CommentPage> convert_comment_page(std::string_view body) {
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  if (!doc) return syntax_failure<CommentPage>(body, doc.error());
  const boost::json::object* root = doc->if_object();
  const boost::json::value* collection = root ? root->if_contains("collection") : nullptr;
  if (collection == nullptr)
    return std::unexpected(shape_failure("No `collection` field in the JSON"));
  const boost::json::array* elements = collection->if_array();
  if (elements == nullptr)
    return std::unexpected(shape_failure("The `collection` field is not an array"));
  CommentPage page;
  page.comments.reserve(elements->size());
  for (const auto& element : *elements) {
    Reader r;
    Comment comment;
    if (read_value(r, element, comment))
      page.comments.push_back(std::move(comment));
    else
      ++page.skipped;
  }
  if (const boost::json::value* next = root->if_contains("next_href");
      next != nullptr && next->is_string()) {
    page.next_href = std::string(next->get_string());
  }
  return page;
}

}  // namespace trackwire
