/*
 * Turns catalogue records into JSON objects shaped like the service's API answers: users, tracks,
 * playlists, system playlists, stream, like, repost and library entries, and comments. A Wire
 * reads the catalogue c_ and the origins o_, and may hold a deltas_ pointer. When deltas_ is set,
 * counts and playlist lookups follow writes recorded there; when it is null, the generated values
 * go out unchanged. The builders nest: track embeds reduced_user, a full playlist embeds tracks
 * through playlist_tracks, and the stream, like, repost and library items wrap tracks and
 * playlists. Every URL is built from the configured origins.
 */
#include "tolvena/standin/wire.hpp"

#include <fmt/format.h>

#include <boost/json/array.hpp>

#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// Maps an absent optional to JSON null and a present one to its string, for members the service
// sends as nullable strings.
json::value opt(const std::optional<std::string>& v) {
  return v ? json::value(*v) : json::value(nullptr);
}

// A null map stands for "no deltas", and an id the map lacks has no change; both yield 0, so
// adding the result to a base count leaves that count as generated.
std::int64_t delta(const std::unordered_map<std::int64_t, std::int64_t>* m, std::int64_t id) {
  if (m == nullptr) return 0;
  auto it = m->find(id);
  return it == m->end() ? 0 : it->second;
}

// The trailing return covers a value outside the four enumerators, which would leave the switch
// without returning.
std::string_view stream_type(StreamItem::Type t) {
  switch (t) {
    case StreamItem::Type::track:
      return "track";
    case StreamItem::Type::track_repost:
      return "track-repost";
    case StreamItem::Type::playlist:
      return "playlist";
    case StreamItem::Type::playlist_repost:
      return "playlist-repost";
  }
  return "track";
}

// An own playlist goes out as plain "playlist", while liked playlists and albums carry a "-like"
// suffix.
std::string_view library_type(LibraryEntry::Type t) {
  switch (t) {
    case LibraryEntry::Type::system_playlist_like:
      return "system-playlist-like";
    case LibraryEntry::Type::playlist_like:
      return "playlist-like";
    case LibraryEntry::Type::own_playlist:
      return "playlist";
    case LibraryEntry::Type::album_like:
      return "album-like";
  }
  return "playlist-like";
}

// The service's own account, the owner of system playlists.
json::object official_user(const Origins& o) {
  // Only the avatar, permalink and uri depend on the origins. The rest is constant, so this owner
  // is the same whatever the catalogue.
  return {
      {"avatar_url", o.assets + "/images/avatars-000000000001-official-large.jpg"},
      {"first_name", ""},
      {"followers_count", 0},
      {"full_name", ""},
      {"id", 1},
      {"kind", "user"},
      {"last_modified", "2024-01-01T00:00:00Z"},
      {"last_name", ""},
      {"permalink", "soundcloud"},
      {"permalink_url", o.web + "/soundcloud"},
      {"uri", o.api + "/users/soundcloud%3Ausers%3A1"},
      {"urn", "soundcloud:users:1"},
      {"username", "SoundCloud"},
      {"verified", true},
      {"city", nullptr},
      {"country_code", nullptr},
      {"badges",
       {{"pro", false}, {"creator_mid_tier", false}, {"pro_unlimited", false}, {"verified", true}}},
      {"station_urn", nullptr},
      {"station_permalink", nullptr}};
}

}  // namespace

std::string Wire::artwork_url(const std::string& key) const {
  return fmt::format("{}/images/artworks-{}-large.jpg", o_.assets, key);
}

// A user without an avatar_key gets the one shared default PNG instead of a per-user URL.
std::string Wire::avatar_url(const User& u) const {
  return u.avatar_key ? fmt::format("{}/images/avatars-{}-large.jpg", o_.assets, *u.avatar_key)
                      : o_.assets + "/images/default_avatar_large.png";
}

// Any protocol other than "progressive" becomes the "hls" path segment. Example: track 42 with
// uuid "u" and protocol "hls" gives "{api}/media/soundcloud:tracks:42/u/stream/hls".
std::string Wire::transcoding_url(const Track& t, const Transcoding& tc) const {
  return fmt::format("{}/media/soundcloud:tracks:{}/{}/stream/{}", o_.api, t.id, tc.uuid,
                     tc.protocol == "progressive" ? "progressive" : "hls");
}

std::string Wire::permalink_url(const User& u) const {
  return o_.web + "/" + u.permalink;
}

// t.user is an index into c_.users. A private track gets its secret token as an extra last path
// segment, and page resolution needs that segment to open it.
std::string Wire::permalink_url(const Track& t) const {
  auto url = fmt::format("{}/{}/{}", o_.web, c_.users[t.user].permalink, t.permalink);
  return t.is_private() ? url + "/" + t.secret_token : url;
}

// Playlists differ from tracks only by the "/sets/" segment between owner and playlist permalinks.
std::string Wire::permalink_url(const Playlist& p) const {
  auto url = fmt::format("{}/{}/sets/{}", o_.web, c_.users[p.user].permalink, p.permalink);
  return p.is_private() ? url + "/" + p.secret_token : url;
}

// A track without a waveform still gets a string, the empty one, because readers require
// waveform_url non-null. PNG waveforms live on the asset origin. Every other kind is a JSON file
// on the waves origin.
std::string Wire::waveform_url(const Track& t) const {
  switch (t.waveform) {
    case WaveformKind::none:
      return "";
    case WaveformKind::png:
      return fmt::format("{}/waveforms/{}_m.png", o_.assets, t.waveform_key);
    default:
      return fmt::format("{}/{}_m.json", o_.waves, t.waveform_key);
  }
}

// followers_count adds this user's follower delta when deltas_ is set. In badges, "pro" is always
// false and both creator_mid_tier and pro_unlimited follow u.pro. The station members are derived
// from the id alone.
json::object Wire::reduced_user(const User& u) const {
  return {
      {"avatar_url", avatar_url(u)},
      {"first_name", u.first_name},
      {"followers_count", u.followers_count + delta(deltas_ ? &deltas_->followers : nullptr, u.id)},
      {"full_name", u.full_name},
      {"id", u.id},
      {"kind", "user"},
      {"last_modified", iso_time(u.last_modified_s)},
      {"last_name", u.last_name},
      {"permalink", u.permalink},
      {"permalink_url", permalink_url(u)},
      {"uri", fmt::format("{}/users/soundcloud%3Ausers%3A{}", o_.api, u.id)},
      {"urn", fmt::format("soundcloud:users:{}", u.id)},
      {"username", u.username},
      {"verified", u.verified},
      {"city", opt(u.city)},
      {"country_code", opt(u.country_code)},
      {"badges",
       {{"pro", false},
        {"creator_mid_tier", u.pro},
        {"pro_unlimited", u.pro},
        {"verified", u.verified}}},
      {"station_urn", fmt::format("soundcloud:system-playlists:artist-stations:{}", u.id)},
      {"station_permalink", fmt::format("artist-stations:{}", u.id)}};
}

// Extends reduced_user with profile members. Every user gets the same free plan, once as a
// one-element creator_subscriptions array and once as the single creator_subscription object.
json::object Wire::full_user(const User& u) const {
  auto obj = reduced_user(u);
  json::object free_plan = {{"product", {{"id", "free"}}}};
  obj["comments_count"] = u.comments_count;
  obj["created_at"] = iso_time(u.created_at_s);
  obj["creator_subscriptions"] = json::array{free_plan};
  obj["creator_subscription"] = free_plan;
  obj["date_of_birth"] = nullptr;
  obj["description"] = opt(u.description);
  // The followings delta applies only to the signed-in user. The test compares addresses, so u
  // must be the catalogue's own record, not a copy of it.
  obj["followings_count"] =
      u.followings_count + (deltas_ != nullptr && &u == &c_.me_user() ? deltas_->my_followings : 0);
  obj["groups_count"] = 0;
  obj["likes_count"] = u.likes_count;
  obj["playlist_likes_count"] = u.playlist_likes_count;
  obj["playlist_count"] = u.playlist_count;
  // The generated playlist_count is overwritten by the sizes of sets_of called with false and with
  // true, so created or deleted playlists show in the count.
  if (deltas_ != nullptr && &u == &c_.me_user()) {
    // The signed-in user's public sets change with their playlist writes.
    obj["playlist_count"] = deltas_->playlists.sets_of(c_, u, false).size() +
                            deltas_->playlists.sets_of(c_, u, true).size();
  }
  obj["reposts_count"] = nullptr;
  obj["track_count"] = u.track_count;
  obj["visuals"] = nullptr;
  return obj;
}

json::object Wire::track(const Track& t) const {
  const auto& u = c_.users[t.user];
  json::array transcodings;
  for (const auto& tc : t.transcodings) {
    transcodings.push_back(
        json::object{{"url", transcoding_url(t, tc)},
                     {"preset", tc.preset},
                     {"duration", tc.duration_ms},
                     {"snipped", tc.snipped},
                     {"format", {{"protocol", tc.protocol}, {"mime_type", tc.mime_type}}},
                     {"quality", tc.quality},
                     {"is_legacy_transcoding", tc.legacy}});
  }
  // publisher_metadata 1 gives only id and urn, 2 gives the full block, and any other value gives
  // null. The isrc uses the id modulo 10^9, zero-padded to nine digits: id 42 gives
  // "DEA000000042", and id 1234567890123 gives "DEA567890123".
  json::value publisher = nullptr;
  if (t.publisher_metadata == 1) {
    publisher = json::object{{"id", t.id}, {"urn", fmt::format("soundcloud:tracks:{}", t.id)}};
  } else if (t.publisher_metadata == 2) {
    publisher = json::object{{"id", t.id},
                             {"urn", fmt::format("soundcloud:tracks:{}", t.id)},
                             {"artist", u.username},
                             {"album_title", t.title},
                             {"contains_music", true},
                             {"isrc", fmt::format("DEA{:09}", t.id % 1'000'000'000)},
                             {"explicit", false},
                             {"writer_composer", u.full_name}};
  }
  // A track with visuals gets one visual entry whose image is keyed by t.media_id. Otherwise
  // visuals stays null.
  json::value visuals = nullptr;
  if (t.has_visuals) {
    visuals = json::object{
        {"urn", fmt::format("soundcloud:users:{}", u.id)},
        {"enabled", true},
        {"visuals",
         json::array{json::object{{"urn", fmt::format("soundcloud:visuals:{}", t.id)},
                                  {"entry_time", 0},
                                  {"visual_url", fmt::format("{}/images/visuals-{}-original.jpg",
                                                             o_.assets, t.media_id)}}}},
        {"tracking", nullptr}};
  }
  // likes_count and reposts_count add their deltas. public, sharing and secret_token all follow
  // is_private. streamable is false only for the "BLOCK" policy. has_downloads_left mirrors
  // downloadable. The uri takes the urn form or the numeric form by urn_uri, and a private track
  // appends its secret_token query to either form.
  return {
      {"artwork_url", t.artwork_key ? json::value(artwork_url(*t.artwork_key)) : nullptr},
      {"caption", nullptr},
      {"commentable", t.commentable},
      {"comment_count", t.comment_count},
      {"created_at", iso_time(t.created_at_s)},
      {"description", opt(t.description)},
      {"downloadable", t.downloadable},
      {"download_count", 0},
      {"duration", t.duration_ms},
      {"full_duration", t.full_duration_ms},
      {"embeddable_by", "all"},
      {"genre", t.genre},
      {"has_downloads_left", t.downloadable},
      {"id", t.id},
      {"kind", "track"},
      {"label_name", opt(t.label_name)},
      {"last_modified", iso_time(t.last_modified_s)},
      {"license", t.license},
      {"likes_count", t.likes_count + delta(deltas_ ? &deltas_->likes : nullptr, t.id)},
      {"permalink", t.permalink},
      {"permalink_url", permalink_url(t)},
      {"playback_count", t.playback_count},
      {"public", !t.is_private()},
      {"publisher_metadata", publisher},
      {"purchase_title", nullptr},
      {"purchase_url", nullptr},
      {"release_date", opt(t.release_date)},
      {"reposts_count", t.reposts_count + delta(deltas_ ? &deltas_->reposts : nullptr, t.id)},
      {"secret_token", t.is_private() ? json::value(t.secret_token) : json::value(nullptr)},
      {"sharing", t.is_private() ? "private" : "public"},
      {"state", "finished"},
      {"streamable", t.policy != "BLOCK"},
      {"tag_list", t.tag_list},
      {"title", t.title},
      {"track_format", "single-track"},
      {"uri", (t.urn_uri ? fmt::format("{}/tracks/soundcloud%3Atracks%3A{}", o_.api, t.id)
                         : fmt::format("{}/tracks/{}", o_.api, t.id)) +
                  (t.is_private() ? "?secret_token=" + t.secret_token : "")},
      {"urn", fmt::format("soundcloud:tracks:{}", t.id)},
      {"user_id", u.id},
      {"visuals", visuals},
      {"waveform_url", waveform_url(t)},
      {"display_date", iso_time(t.display_date_s)},
      {"media", {{"transcodings", transcodings}}},
      {"station_urn", fmt::format("soundcloud:system-playlists:track-stations:{}", t.id)},
      {"station_permalink", fmt::format("track-stations:{}", t.id)},
      {"track_authorization", t.track_authorization},
      {"monetization_model", t.monetization_model},
      {"policy", t.policy},
      {"user", reduced_user(u)},
  };
}

// Position, not success, decides the shape. A track id missing from the catalogue within the first
// five still becomes a stub and does not hand its slot to a later track. Stubs for unknown ids
// fall back to NOT_APPLICABLE and ALLOW. For 451 ids, at most 5 are full and at least 446 are
// four-member stubs.
json::array Wire::playlist_tracks(const std::vector<std::int64_t>& ids) const {
  // The service sends the first few tracks whole and the rest as stubs.
  constexpr std::size_t kFullTracks = 5;
  json::array out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Track* t = c_.track_by_id(ids[i]);
    if (t != nullptr && i < kFullTracks) {
      out.push_back(track(*t));
    } else {
      out.push_back(
          json::object{{"id", ids[i]},
                       {"kind", "track"},
                       {"monetization_model", t ? t->monetization_model : "NOT_APPLICABLE"},
                       {"policy", t ? t->policy : "ALLOW"}});
    }
  }
  return out;
}

// The duration sums the tracks that exist and skips unknown ids. A duration override replaces the
// sum outright. display_date falls back to created_at when the playlist is unpublished.
// track_count counts every id, found or not. Only the full shape adds description, genre and
// tracks, so compact playlists inside likes, reposts and the library stay small.
json::object Wire::playlist(const Playlist& p, PlaylistShape shape) const {
  const auto& u = c_.users[p.user];
  std::int64_t duration = 0;
  for (auto id : p.track_ids) {
    if (const Track* t = c_.track_by_id(id)) duration += t->duration_ms;
  }
  if (p.duration_override_ms) duration = *p.duration_override_ms;
  json::value artwork = nullptr;
  if (p.artwork_key) artwork = artwork_url(*p.artwork_key);
  json::object obj = {
      {"artwork_url", artwork},
      {"created_at", iso_time(p.created_at_s)},
      {"display_date", iso_time(p.published_at_s.value_or(p.created_at_s))},
      {"duration", duration},
      {"embeddable_by", "all"},
      {"id", p.id},
      {"is_album", p.is_album},
      {"kind", "playlist"},
      {"label_name", nullptr},
      {"last_modified", iso_time(p.last_modified_s)},
      {"license", p.license},
      {"likes_count", p.likes_count},
      {"managed_by_feeds", false},
      {"monetization_model", "NOT_APPLICABLE"},
      {"permalink", p.permalink},
      {"permalink_url", permalink_url(p)},
      {"policy", "ALLOW"},
      {"public", !p.is_private()},
      {"published_at", p.published_at_s ? json::value(iso_time(*p.published_at_s)) : nullptr},
      {"purchase_title", nullptr},
      {"purchase_url", nullptr},
      {"release_date", nullptr},
      {"reposts_count", p.reposts_count},
      {"secret_token", p.is_private() ? json::value(p.secret_token) : json::value(nullptr)},
      {"set_type", p.set_type},
      {"sharing", p.is_private() ? "private" : "public"},
      {"tag_list", p.tag_list},
      {"title", p.title},
      {"track_count", p.track_ids.size()},
      {"uri", fmt::format("{}/playlists/soundcloud%3Aplaylists%3A{}", o_.api, p.id) +
                  (p.is_private() ? "?secret_token=" + p.secret_token : "")},
      {"urn", fmt::format("soundcloud:playlists:{}", p.id)},
      {"user_id", u.id},
      {"user", reduced_user(u)},
  };
  if (shape == PlaylistShape::full) {
    obj["description"] = opt(p.description);
    obj["genre"] = p.genre;
    obj["tracks"] = playlist_tracks(p.track_ids);
  }
  return obj;
}

// calculated_artwork_url is always filled, while artwork_url is nulled when artwork_null is set.
// The string urn serves as both id and urn. made_for is the signed-in user and the owner is the
// fixed official account. Tracks follow the same full-then-stub rule as ordinary playlists.
json::object Wire::system_playlist(const SystemPlaylist& s) const {
  const auto calculated = artwork_url(s.artwork_key);
  return {{"artwork_url", s.artwork_null ? json::value(nullptr) : json::value(calculated)},
          {"calculated_artwork_url", calculated},
          {"description", s.description},
          {"display_date", iso_time(s.last_updated_s)},
          {"id", s.urn},
          {"is_public", true},
          {"kind", "system-playlist"},
          {"last_updated", iso_time(s.last_updated_s)},
          {"likes_count", 0},
          {"made_for", reduced_user(c_.me_user())},
          {"permalink", s.permalink},
          {"permalink_url", fmt::format("{}/discover/sets/{}", o_.web, s.permalink)},
          {"playlist_type", s.playlist_type},
          {"query_urn", nullptr},
          {"seed", nullptr},
          {"short_description", s.short_description},
          {"short_title", s.short_title},
          {"title", s.title},
          {"tracking_feature_name", "personalized-tracks"},
          {"tracks", playlist_tracks(s.track_ids)},
          {"urn", s.urn},
          {"user", official_user(o_)}};
}

// s.index points into c_.tracks for the track types and into c_.playlists for the others. A
// playlist that playlist_now no longer finds leaves the item with no "playlist" member. Track
// items always carry their track.
json::object Wire::stream_item(const StreamItem& s) const {
  json::object obj = {{"created_at", iso_time(s.created_at_s)},
                      {"type", stream_type(s.type)},
                      {"user", reduced_user(c_.users[s.user])},
                      {"uuid", s.uuid},
                      {"caption", opt(s.caption)}};
  if (s.type == StreamItem::Type::track || s.type == StreamItem::Type::track_repost) {
    obj["track"] = track(c_.tracks[s.index]);
  } else if (const Playlist* p = playlist_now(c_.playlists[s.index])) {
    obj["playlist"] = playlist(*p, PlaylistShape::full);
  }
  return obj;
}

// created_at_ms is cut to whole seconds for iso_time: 1700000000250 becomes 1700000000. An id that
// resolves to nothing leaves the like without a track or playlist member.
json::object Wire::like_item(const CollectionEntry& e) const {
  json::object obj = {{"created_at", iso_time(e.created_at_ms / 1000)}, {"kind", "like"}};
  if (e.kind == ItemKind::track) {
    if (const Track* t = c_.track_by_id(e.item_id)) obj["track"] = track(*t);
  } else if (const Playlist* p = playlist_by_id(e.item_id)) {
    obj["playlist"] = playlist(*p, PlaylistShape::compact);
  }
  return obj;
}

// Reposts without a named reposter are the signed-in user's.
json::object Wire::repost_item(const CollectionEntry& e) const {
  return repost_item(e, c_.me_user());
}

// The uuid is rebuilt from the entry, so the same entry always gets the same uuid. Example:
// item_id 255 and created_at_ms 4096 give "000000ff-0000-4000-8000-000000001000".
json::object Wire::repost_item(const CollectionEntry& e, const User& by) const {
  json::object obj = {{"created_at", iso_time(e.created_at_ms / 1000)},
                      {"type", e.kind == ItemKind::track ? "track-repost" : "playlist-repost"},
                      {"user", reduced_user(by)},
                      {"uuid", fmt::format("{:08x}-0000-4000-8000-{:012x}", e.item_id % 0xffffffff,
                                           static_cast<std::uint64_t>(e.created_at_ms))},
                      {"caption", nullptr}};
  if (e.kind == ItemKind::track) {
    if (const Track* t = c_.track_by_id(e.item_id)) obj["track"] = track(*t);
  } else if (const Playlist* p = playlist_by_id(e.item_id)) {
    obj["playlist"] = playlist(*p, PlaylistShape::compact);
  }
  return obj;
}

// For system-playlist likes, e.index points into c_.system_playlists. For the other types it
// points into c_.playlists, read through playlist_now, and a playlist it no longer finds is
// omitted.
json::object Wire::library_item(const LibraryEntry& e) const {
  json::object obj = {{"created_at", iso_time(e.created_at_s)},
                      {"type", library_type(e.type)},
                      {"user", reduced_user(c_.me_user())},
                      {"uuid", e.uuid}};
  if (e.type == LibraryEntry::Type::system_playlist_like) {
    obj["system_playlist"] = system_playlist(c_.system_playlists[e.index]);
  } else if (const Playlist* p = playlist_now(c_.playlists[e.index])) {
    obj["playlist"] = playlist(*p, PlaylistShape::compact);
  }
  return obj;
}

// The uuid takes the id's high 32 bits and its low 48 bits. Id 1500000123 (0x59682F7B) gives
// "00000000-0000-4000-8000-000059682f7b".
json::object Wire::own_playlist_item(const Playlist& p) const {
  return {
      {"created_at", iso_time(p.created_at_s)},
      {"type", library_type(LibraryEntry::Type::own_playlist)},
      {"user", reduced_user(c_.me_user())},
      {"uuid", fmt::format("{:08x}-0000-4000-8000-{:012x}", static_cast<std::uint64_t>(p.id) >> 32,
                           static_cast<std::uint64_t>(p.id) & 0xffffffffffffULL)},
      {"playlist", playlist(p, PlaylistShape::compact)}};
}

// With deltas, current(p) may return an edited playlist or null. Without deltas, the generated
// playlist is returned as is.
const Playlist* Wire::playlist_now(const Playlist& p) const {
  return deltas_ != nullptr ? deltas_->playlists.current(p) : &p;
}

// With deltas, lookups go through the delta set, so created playlists are found there. Without
// deltas, only the catalogue is searched.
const Playlist* Wire::playlist_by_id(std::int64_t id) const {
  return deltas_ != nullptr ? deltas_->playlists.find(c_, id) : c_.playlist_by_id(id);
}

// track_id comes from the track passed in, not from the comment. An untimed comment sends a null
// timestamp.
json::object Wire::comment(const Track& t, const Comment& cm) const {
  const auto& u = c_.users[cm.user];
  return {{"kind", "comment"},
          {"id", cm.id},
          {"body", cm.body},
          {"created_at", iso_time(cm.created_at_s)},
          {"timestamp", cm.timestamp_ms ? json::value(*cm.timestamp_ms) : json::value(nullptr)},
          {"track_id", t.id},
          {"user_id", u.id},
          {"self", {{"urn", fmt::format("soundcloud:comments:{}", cm.id)}}},
          {"user", reduced_user(u)}};
}

}  // namespace tolvena::standin
