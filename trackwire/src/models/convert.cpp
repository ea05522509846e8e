/*
 * Turns response bodies into the model types: single records go through read_document, and pages
 * through read_collection. read_collection parses the body, finds the page's collection array, and
 * reads each element under a path of collection and the element's index. Stream and search items
 * read their tag member first and choose the variant alternative from it; an absent tag or an
 * unknown value is a shape failure. Errors are built from the Reader's stored failure, with the
 * body when it is at hand so the message can end with a position. read_like_item and
 * repost_track_id read values parsed elsewhere.
 */
#include "trackwire/models/convert.hpp"

#include <fmt/format.h>

#include "document_read.hpp"
#include "records_read.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/json/locate.hpp"

namespace trackwire {
namespace {

using json::Reader;
using json::Text;

// Reads the tag member ("type" of stream items, "kind" of search items):
// nothing when it is absent, a failure when it is not a string.
bool read_tag(Reader& r, const boost::json::value& v, std::string_view member,
              std::string_view& tag) {
  // A non-object is treated like a missing tag. `tag` views the value's own string, so it lives
  // only as long as `v`.
  const boost::json::object* o = v.if_object();
  const boost::json::value* t = o ? o->if_contains(member) : nullptr;
  if (t == nullptr) return r.fail_shape(fmt::format("No `{}` field in the JSON", member));
  const boost::json::string* s = t->if_string();
  if (s == nullptr) {
    // The scope adds the member name to the failure's path.
    Reader::Scope scope(r, member);
    return r.wrong_type(*t, "a string");
  }
  tag = *s;
  return true;
}

// The part of a reposts element that names the reposted track.
struct RepostedTrack {
  std::uint64_t id = 0;
};

bool read_value(Reader& r, const boost::json::value& v, RepostedTrack& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "id", out.id);
}

bool unknown_tag(Reader& r, std::string_view tag) {
  return r.fail_shape(fmt::format("Unknown type: {}", tag));
}

template <class Payload, class Member>
bool read_payload(Reader& r, const boost::json::object& o, const char* key, StreamItem& out,
                  Member Payload::*member) {
  // The alternative is emplaced before its member is read, so it is set even when the read fails.
  Payload& p = out.payload.emplace<Payload>();
  return r.required(o, key, p.*member);
}

bool read_stream_item(Reader& r, const boost::json::value& v, StreamItem& out) {
  using namespace stream_item;
  std::string_view type;
  if (!read_tag(r, v, "type", type)) return false;
  // This is safe after read_tag, which succeeds only for an object.
  const boost::json::object& o = v.get_object();
  bool ok = false;
  // Reposts use the same `track` and `playlist` member names as posts; only the alternative
  // differs.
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
  // After the payload, created_at and user are required. uuid and caption are read as Text, which
  // checks the kind and stores nothing. The && chain stops at the first failure, which stays in
  // the Reader.
  return ok && r.required(o, "created_at", out.created_at) && r.required(o, "user", out.user) &&
         r.check_optional<Text>(o, "uuid") && r.check_optional<Text>(o, "caption");
}

bool read_search_item(Reader& r, const boost::json::value& v, SearchItem& out) {
  std::string_view kind;
  if (!read_tag(r, v, "kind", kind)) return false;
  // Each kind reads the whole item, tag included, as its model type.
  if (kind == "track") return read_value(r, v, out.emplace<RawTrack>());
  if (kind == "user") return read_value(r, v, out.emplace<FullUser>());
  if (kind == "playlist") return read_value(r, v, out.emplace<Playlist>());
  return unknown_tag(r, kind);
}

// Reads every element of a page's "collection" with `read_one`.
template <class T, class ReadOne>
tolvena::Result<std::vector<T>> read_collection(std::string_view body, ReadOne read_one) {
  // The resource lives on this stack frame, so the parsed tree is released at once when the
  // function returns.
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  // Unlike syntax_failure, this message carries no path.
  if (!doc) return std::unexpected(json_failure(json::syntax_message(body, doc.error())));
  auto elements = page_collection(*doc);
  if (!elements) return std::unexpected(std::move(elements).error());
  Reader r;
  // The scopes put `collection` and then the element index on the Reader's path, so a failure is
  // reported at, for example, collection[3].
  Reader::Scope in_collection(r, "collection");
  std::vector<T> items;
  items.reserve((*elements)->size());
  for (std::size_t i = 0; i < (*elements)->size(); ++i) {
    Reader::Scope at(r, i);
    // Each item is default-constructed in place and read into; the first element that fails makes
    // the whole page fail.
    if (!read_one(r, (**elements)[i], items.emplace_back()))
      return std::unexpected(json::read_error(r.take_failure(), body));
  }
  return items;
}

}  // namespace

// Single records go through read_document, whose syntax errors name the path where parsing
// stopped.
template <>
tolvena::Result<RawTrack> convert_result<RawTrack>(std::string_view body) {
  return read_document<RawTrack>(body);
}

template <>
tolvena::Result<std::vector<RawTrack>> convert_result<std::vector<RawTrack>>(
    std::string_view body) {
  return read_document<std::vector<RawTrack>>(body);
}

template <>
tolvena::Result<FullUser> convert_result<FullUser>(std::string_view body) {
  return read_document<FullUser>(body);
}

template <>
tolvena::Result<User> convert_result<User>(std::string_view body) {
  return read_document<User>(body);
}

template <>
tolvena::Result<Playlist> convert_result<Playlist>(std::string_view body) {
  return read_document<Playlist>(body);
}

template <>
tolvena::Result<SearchItem> convert_result<SearchItem>(std::string_view body) {
  // A search item is dispatched on its tag here, on the parsed root, rather than through
  // read_document.
  boost::json::monotonic_resource resource(json::first_block_size(body));
  auto doc = json::parse_body(body, &resource);
  if (!doc) return std::unexpected(syntax_failure(body, doc.error()));
  Reader r;
  SearchItem out;
  if (!read_search_item(r, *doc, out))
    return std::unexpected(json::read_error(r.take_failure(), body));
  return out;
}

tolvena::Result<std::vector<FullUser>> convert_users(std::string_view body) {
  // A lambda picks the read_value overload, since an overloaded name can't be passed as a function
  // argument.
  return read_collection<FullUser>(body, [](Reader& r, const boost::json::value& v, FullUser& out) {
    return read_value(r, v, out);
  });
}

tolvena::Result<std::vector<Playlist>> convert_playlists(std::string_view body) {
  return read_collection<Playlist>(body, [](Reader& r, const boost::json::value& v, Playlist& out) {
    return read_value(r, v, out);
  });
}

tolvena::Result<std::vector<std::uint64_t>> convert_ids(std::string_view body) {
  return read_collection<std::uint64_t>(
      body, [](Reader& r, const boost::json::value& v, std::uint64_t& out) {
        return json::read_value(r, v, out);
      });
}

tolvena::Result<std::vector<StreamItem>> convert_stream_items(std::string_view body) {
  return read_collection<StreamItem>(body, read_stream_item);
}

tolvena::Result<std::vector<SearchItem>> convert_search_items(std::string_view body) {
  return read_collection<SearchItem>(body, read_search_item);
}

tolvena::Result<LikeItem> read_like_item(const boost::json::value& item) {
  json::Reader r;
  LikeItem out;
  bool ok = false;
  // If the item is not an object, as_object has recorded the failure and ok stays false. A `track`
  // member is checked before `playlist`.
  if (const boost::json::object* o = r.as_object(item)) {
    if (o->contains("track"))
      ok = read_value(r, item, out.emplace<TrackLike>());
    else if (o->contains("playlist"))
      ok = read_value(r, item, out.emplace<PlaylistLike>());
    else
      ok = r.fail_shape("No `track` or `playlist` field in the JSON");
  }
  // No body is at hand, so the error carries no position.
  if (!ok) return std::unexpected(json::read_error(r.take_failure()));
  return out;
}

std::optional<std::uint64_t> repost_track_id(const boost::json::value& item) {
  // Leniently: a repost of anything but a readable track id has none.
  json::Reader r(json::Mode::lenient);
  std::optional<RepostedTrack> track;
  const boost::json::object* o = r.as_object(item);
  // Nothing is returned when the item is not an object, when the optional read of `track` fails,
  // or when `track` is absent.
  if (o == nullptr || !r.optional(*o, "track", track) || !track) return std::nullopt;
  return track->id;
}

}  // namespace trackwire
