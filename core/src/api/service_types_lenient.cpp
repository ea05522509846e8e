// The library's playlists are read leniently: a playlist that lacks a title
// or artwork still shows, and only one without an identity is skipped.
#include <boost/json/value.hpp>

#include "tolvena/core/api/service_types.hpp"
#include "trackwire/json/reader.hpp"

namespace tolvena {

using trackwire::json::AnyArray;
using trackwire::json::Mode;
using trackwire::json::Reader;

namespace {

constexpr const char* kUntitled = "Untitled";

// One element of a library page: a system playlist or a user's one.
struct LibraryEntry {
  std::optional<SystemPlaylist> system;
  std::optional<UserPlaylist> user;
};

// The count of tracks: the first of `counts` that read.
std::uint64_t first_count(std::initializer_list<std::optional<std::uint64_t>> counts) {
  for (const auto& count : counts) {
    if (count) return *count;
  }
  return 0;
}

std::optional<std::uint64_t> size_of(const std::optional<AnyArray>& array) {
  if (!array) return std::nullopt;
  return array->size;
}

// Who owns a playlist: its "user_id", else its nested user's "id".
std::uint64_t owner_of(Reader& r, const boost::json::object& playlist) {
  std::optional<std::uint64_t> id;
  if (r.optional(playlist, "user_id", id) && id) return *id;
  const boost::json::value* user = playlist.if_contains("user");
  const boost::json::object* u = user != nullptr ? user->if_object() : nullptr;
  if (u != nullptr && r.optional(*u, "id", id) && id) return *id;
  return 0;
}

template <class T>
std::optional<T> read_leniently(const boost::json::value& value) {
  Reader r(Mode::lenient);
  T out;
  if (!read_value(r, value, out)) return std::nullopt;
  return out;
}

}  // namespace

// Found by the reader's templates beside the records they read.
bool read_value(Reader& r, const boost::json::value& v, UserPlaylist& out) {
  const boost::json::object* o = r.as_object(v);
  std::optional<std::string> title;
  std::optional<std::uint64_t> track_count;
  std::optional<AnyArray> tracks;
  if (o == nullptr || !r.required(*o, "id", out.id) || !r.optional(*o, "title", title) ||
      !r.optional(*o, "artwork_url", out.artwork_url) ||
      !r.optional(*o, "track_count", track_count) || !r.optional(*o, "tracks", tracks) ||
      !r.optional(*o, "permalink_url", out.permalink_url))
    return false;
  out.title = std::move(title).value_or(kUntitled);
  // Without a usable "track_count", the length of "tracks".
  out.track_count = first_count({track_count, size_of(tracks)});
  out.owner_id = owner_of(r, *o);
  std::optional<std::string> sharing;
  if (r.optional(*o, "sharing", sharing) && sharing) out.is_public = *sharing != "private";
  return true;
}

bool read_value(Reader& r, const boost::json::value& v, SystemPlaylist& out) {
  const boost::json::object* o = r.as_object(v);
  if (o == nullptr) return false;
  // "artwork_url" decides whenever it is there, even as null; only a
  // playlist without it falls back to the calculated artwork.
  const char* artwork = o->contains("artwork_url") ? "artwork_url" : "calculated_artwork_url";
  std::optional<std::string> title;
  std::optional<AnyArray> tracks;
  std::optional<AnyArray> track_ids;
  if (!r.required(*o, "urn", out.urn) || !r.optional(*o, "title", title) ||
      !r.optional(*o, "description", out.description) ||
      !r.optional(*o, artwork, out.artwork_url) || !r.optional(*o, "tracks", tracks) ||
      !r.optional(*o, "track_ids", track_ids))
    return false;
  out.title = std::move(title).value_or(kUntitled);
  out.track_count = first_count({size_of(tracks), size_of(track_ids)});
  return true;
}

namespace {

bool read_value(Reader& r, const boost::json::value& v, LibraryEntry& out) {
  const boost::json::object* o = r.as_object(v);
  if (o == nullptr) return false;
  // A null or unusable system playlist is skipped, never read as a user one.
  if (o->contains("system_playlist")) return r.optional(*o, "system_playlist", out.system);
  return r.optional(*o, "playlist", out.user);
}

}  // namespace

std::optional<UserPlaylist> UserPlaylist::from_value(const boost::json::value& value) {
  return read_leniently<UserPlaylist>(value);
}

std::optional<SystemPlaylist> SystemPlaylist::from_value(const boost::json::value& value) {
  return read_leniently<SystemPlaylist>(value);
}

std::vector<std::uint64_t> playlist_track_ids(const boost::json::value& playlist) {
  std::vector<std::uint64_t> ids;
  const boost::json::object* root = playlist.if_object();
  const boost::json::value* tracks = root != nullptr ? root->if_contains("tracks") : nullptr;
  if (tracks == nullptr || !tracks->is_array()) return ids;
  for (const auto& element : tracks->get_array()) {
    const boost::json::object* o = element.if_object();
    const boost::json::value* id = o != nullptr ? o->if_contains("id") : nullptr;
    if (id == nullptr) continue;
    if (id->is_uint64()) {
      ids.push_back(id->get_uint64());
    } else if (id->is_int64() && id->get_int64() >= 0) {
      ids.push_back(static_cast<std::uint64_t>(id->get_int64()));
    }
  }
  return ids;
}

std::optional<EditablePlaylist> EditablePlaylist::from_value(const boost::json::value& value) {
  auto playlist = UserPlaylist::from_value(value);
  if (!playlist) return std::nullopt;
  PlaylistContent content{.title = playlist->title,
                          .isPublic = playlist->is_public,
                          .trackIds = playlist_track_ids(value)};
  return EditablePlaylist{.playlist = std::move(*playlist), .content = std::move(content)};
}

std::optional<Library> Library::from_page(const boost::json::value& page) {
  // An element that does not read at all is absent, and skipped.
  std::vector<std::optional<LibraryEntry>> entries;
  Reader r(Mode::lenient);
  const boost::json::object* root = r.as_object(page);
  if (root == nullptr || !r.required(*root, "collection", entries)) return std::nullopt;
  Library lib;
  for (auto& entry : entries) {
    if (!entry) continue;
    if (entry->system) lib.system.push_back(std::move(*entry->system));
    if (entry->user) lib.user.push_back(std::move(*entry->user));
  }
  return lib;
}

}  // namespace tolvena
