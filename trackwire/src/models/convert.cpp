#include "trackwire/models/convert.hpp"

#include <fmt/format.h>

#include "document.hpp"
#include "locate.hpp"
#include "records_read.hpp"

namespace trackwire {
namespace detail {
namespace {

// Reads the tag member ("type" of stream items, "kind" of search items):
// nothing when it is absent, a failure when it is not a string.
bool read_tag(Reader& r, const boost::json::value& v, std::string_view member,
              std::string_view& tag) {
  const boost::json::object* o = v.if_object();
  const boost::json::value* t = o ? o->if_contains(member) : nullptr;
  if (t == nullptr) return r.fail_shape(fmt::format("No `{}` field in the JSON", member));
  const boost::json::string* s = t->if_string();
  if (s == nullptr) {
    Reader::Scope scope(r, member);
    return r.wrong_type(*t, "a string");
  }
  tag = *s;
  return true;
}

bool unknown_tag(Reader& r, std::string_view tag) {
  return r.fail_shape(fmt::format("Unknown type: {}", tag));
}

template <class Payload, class Member>
bool read_payload(Reader& r, const boost::json::object& o, const char* key, StreamItem& out,
                  Member Payload::*member) {
  Payload& p = out.payload.emplace<Payload>();
  return r.required(o, key, p.*member);
}

bool read_stream_item(Reader& r, const boost::json::value& v, StreamItem& out) {
  using namespace stream_item;
  std::string_view type;
  if (!read_tag(r, v, "type", type)) return false;
  const boost::json::object& o = v.get_object();
  bool ok = false;
  if (type == "track")
    ok = read_payload(r, o, "track", out, &track_post::track);
  else if (type == "playlist")
    ok = read_payload(r, o, "playlist", out, &playlist_post::playlist);
  else if (type == "track-repost")
    ok = read_payload(r, o, "track", out, &track_repost::track);
  else if (type == "playlist-repost")
    ok = read_payload(r, o, "playlist", out, &playlist_repost::playlist);
  else
    return unknown_tag(r, type);
  return ok && r.required(o, "created_at", out.created_at) && r.required(o, "user", out.user) &&
         r.check_optional<Text>(o, "uuid") && r.check_optional<Text>(o, "caption");
}

bool read_search_item(Reader& r, const boost::json::value& v, SearchItem& out) {
  std::string_view kind;
  if (!read_tag(r, v, "kind", kind)) return false;
  if (kind == "track") return read_value(r, v, out.emplace<RawTrack>());
  if (kind == "user") return read_value(r, v, out.emplace<FullUser>());
  if (kind == "playlist") return read_value(r, v, out.emplace<Playlist>());
  return unknown_tag(r, kind);
}

// Reads every element of a page's "collection" with `read_one`.
template <class T, class ReadOne>
tolvena::Result<std::vector<T>> read_collection(std::string_view body, ReadOne read_one) {
  boost::json::monotonic_resource resource(first_block_size(body));
  auto doc = parse_body(body, &resource);
  if (!doc) return std::unexpected(json_failure(syntax_message(body, doc.error())));
  const boost::json::object* root = doc->if_object();
  const boost::json::value* collection = root ? root->if_contains("collection") : nullptr;
  if (collection == nullptr)
    return std::unexpected(shape_failure("No `collection` field in the JSON"));
  const boost::json::array* elements = collection->if_array();
  if (elements == nullptr)
    return std::unexpected(shape_failure("The `collection` field is not an array"));

  Reader r;
  Reader::Scope in_collection(r, "collection");
  std::vector<T> items;
  items.reserve(elements->size());
  for (std::size_t i = 0; i < elements->size(); ++i) {
    Reader::Scope at(r, i);
    if (!read_one(r, (*elements)[i], items.emplace_back()))
      return std::unexpected(read_error(r.take_failure(), body));
  }
  return items;
}

template <class T>
tolvena::Result<T> read_document(std::string_view body) {
  boost::json::monotonic_resource resource(first_block_size(body));
  auto doc = parse_body(body, &resource);
  if (!doc) {
    const SyntaxFailure& failure = doc.error();
    return std::unexpected(
        json_failure_at(render_path(path_at(body, failure.offset)), syntax_message(body, failure)));
  }
  Reader r;
  T out;
  if (!read_value(r, *doc, out)) return std::unexpected(read_error(r.take_failure(), body));
  return out;
}

}  // namespace
}  // namespace detail

template <>
tolvena::Result<RawTrack> convert_result<RawTrack>(std::string_view body) {
  return detail::read_document<RawTrack>(body);
}

template <>
tolvena::Result<std::vector<RawTrack>> convert_result<std::vector<RawTrack>>(
    std::string_view body) {
  return detail::read_document<std::vector<RawTrack>>(body);
}

template <>
tolvena::Result<FullUser> convert_result<FullUser>(std::string_view body) {
  return detail::read_document<FullUser>(body);
}

template <>
tolvena::Result<User> convert_result<User>(std::string_view body) {
  return detail::read_document<User>(body);
}

template <>
tolvena::Result<Playlist> convert_result<Playlist>(std::string_view body) {
  return detail::read_document<Playlist>(body);
}

tolvena::Result<std::vector<StreamItem>> convert_stream_items(std::string_view body) {
  return detail::read_collection<StreamItem>(body, detail::read_stream_item);
}

tolvena::Result<std::vector<SearchItem>> convert_search_items(std::string_view body) {
  return detail::read_collection<SearchItem>(body, detail::read_search_item);
}

tolvena::Result<LikeItem> read_like_item(const boost::json::value& item) {
  detail::Reader r;
  LikeItem out;
  bool ok = false;
  if (const boost::json::object* o = r.as_object(item)) {
    if (o->contains("track"))
      ok = detail::read_value(r, item, out.emplace<TrackLike>());
    else if (o->contains("playlist"))
      ok = detail::read_value(r, item, out.emplace<PlaylistLike>());
    else
      ok = r.fail_shape("No `track` or `playlist` field in the JSON");
  }
  if (!ok) return std::unexpected(detail::read_error(r.take_failure()));
  return out;
}

std::optional<std::uint64_t> repost_track_id(const boost::json::value& item) {
  const boost::json::object* o = item.if_object();
  const boost::json::value* track = o ? o->if_contains("track") : nullptr;
  const boost::json::object* t = track ? track->if_object() : nullptr;
  const boost::json::value* id = t ? t->if_contains("id") : nullptr;
  if (id == nullptr) return std::nullopt;
  if (const std::int64_t* i = id->if_int64(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
  if (const std::uint64_t* u = id->if_uint64()) return *u;
  return std::nullopt;
}

}  // namespace trackwire
