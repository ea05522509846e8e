#include "tolvena/core/persistence/history.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "trackwire/json/reader.hpp"
#include "trackwire/models/json.hpp"

namespace tolvena::persistence {
namespace json = boost::json;
using trackwire::json::Reader;

namespace {

bool read_entry(Reader& r, const json::value& v, TrackInfo& out) {
  const json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "id", out.id) && r.required(*o, "title", out.title) &&
         r.required(*o, "artist", out.artist) && r.required(*o, "duration_ms", out.durationMs) &&
         r.optional(*o, "artwork_url", out.artworkUrl) &&
         r.if_present(*o, "permalink_url", out.permalinkUrl) &&
         r.if_present(*o, "drm", out.drmProtected) && r.if_present(*o, "blocked", out.blocked) &&
         r.if_present(*o, "preview", out.preview) &&
         r.if_present(*o, "full_duration_ms", out.fullDurationMs) &&
         r.if_present(*o, "artist_id", out.artistId);
}

}  // namespace

std::string to_json(const History& history) {
  json::array tracks;
  tracks.reserve(history.tracks.size());
  for (const auto& t : history.tracks) {
    json::object o;
    o.emplace("id", t.id);
    o.emplace("title", t.title);
    o.emplace("artist", t.artist);
    o.emplace("duration_ms", t.durationMs);
    o.emplace("artwork_url", t.artworkUrl ? json::value(*t.artworkUrl) : json::value(nullptr));
    o.emplace("permalink_url", t.permalinkUrl);
    o.emplace("drm", t.drmProtected);
    o.emplace("blocked", t.blocked);
    o.emplace("preview", t.preview);
    o.emplace("full_duration_ms", t.fullDurationMs);
    o.emplace("artist_id", t.artistId);
    tracks.emplace_back(std::move(o));
  }
  json::object obj;
  obj.emplace("tracks", std::move(tracks));
  return json::serialize(obj);
}

Result<History> parse_history(std::string_view text) {
  auto doc = trackwire::parse_json(text);
  if (!doc) return std::unexpected(Error("history.json", std::move(doc.error())));
  const json::object* root = doc->if_object();
  const json::value* tracks = root ? root->if_contains("tracks") : nullptr;
  if (tracks == nullptr || !tracks->is_array())
    return std::unexpected(Error("history.json: no `tracks` array"));
  History history;
  for (const auto& entry : tracks->get_array()) {
    Reader r;
    TrackInfo t;
    if (!read_entry(r, entry, t)) continue;  // one odd entry costs only itself
    t.durationHuman = duration_human(t.durationMs);
    history.tracks.push_back(std::move(t));
  }
  return history;
}

}  // namespace tolvena::persistence
