#include "records_read.hpp"

namespace trackwire::detail {
namespace {

// The members of the reduced user, shared by both user shapes.
bool read_user_members(Reader& r, const boost::json::object& o, User& out) {
  return r.required(o, "id", out.id) && r.required(o, "kind", out.kind) &&
         r.required(o, "username", out.username) && r.required(o, "permalink", out.permalink) &&
         r.required(o, "permalink_url", out.permalink_url) && r.required(o, "uri", out.uri) &&
         r.required(o, "urn", out.urn) && r.required(o, "avatar_url", out.avatar_url) &&
         r.optional(o, "last_modified", out.last_modified) &&
         r.optional(o, "first_name", out.first_name) && r.optional(o, "last_name", out.last_name) &&
         r.optional(o, "full_name", out.full_name) &&
         r.optional(o, "followers_count", out.followers_count) &&
         r.optional(o, "verified", out.verified) && r.optional(o, "city", out.city) &&
         r.optional(o, "country_code", out.country_code) &&
         r.optional(o, "station_urn", out.station_urn) &&
         r.optional(o, "station_permalink", out.station_permalink) &&
         r.optional_object(o, "badges");
}

bool read_track_base(Reader& r, const boost::json::object& o, TrackBase& out) {
  return r.required(o, "id", out.id) && r.required(o, "title", out.title) &&
         r.required(o, "duration", out.duration_ms) &&
         r.required(o, "full_duration", out.full_duration_ms) && r.required(o, "kind", out.kind) &&
         r.required(o, "permalink", out.permalink) &&
         r.required(o, "permalink_url", out.permalink_url) && r.required(o, "uri", out.uri) &&
         r.required(o, "urn", out.urn) && r.required(o, "user_id", out.user_id) &&
         r.required(o, "embeddable_by", out.embeddable_by) &&
         r.required(o, "last_modified", out.last_modified) &&
         r.required(o, "display_date", out.display_date) &&
         r.required(o, "public", out.is_public) && r.required(o, "sharing", out.sharing) &&
         r.required(o, "tag_list", out.tag_list) && r.required(o, "commentable", out.commentable) &&
         r.required(o, "downloadable", out.downloadable) &&
         r.required(o, "has_downloads_left", out.has_downloads_left) &&
         r.required(o, "state", out.state) && r.required(o, "streamable", out.streamable) &&
         r.required(o, "waveform_url", out.waveform_url) && r.required(o, "media", out.media) &&
         r.required(o, "track_authorization", out.track_authorization) &&
         r.required(o, "monetization_model", out.monetization_model) &&
         r.required(o, "policy", out.policy) && r.optional(o, "artwork_url", out.artwork_url) &&
         r.optional(o, "created_at", out.created_at) &&
         r.optional(o, "description", out.description) && r.optional(o, "caption", out.caption) &&
         r.optional(o, "genre", out.genre) && r.optional(o, "label_name", out.label_name) &&
         r.optional(o, "license", out.license) &&
         r.optional(o, "purchase_title", out.purchase_title) &&
         r.optional(o, "purchase_url", out.purchase_url) &&
         r.optional(o, "release_date", out.release_date) &&
         r.optional(o, "secret_token", out.secret_token) &&
         r.optional(o, "station_urn", out.station_urn) &&
         r.optional(o, "station_permalink", out.station_permalink) &&
         r.optional(o, "likes_count", out.likes_count) &&
         r.optional(o, "reposts_count", out.reposts_count) &&
         r.optional(o, "comment_count", out.comment_count) &&
         r.optional(o, "download_count", out.download_count) &&
         r.optional(o, "playback_count", out.playback_count) &&
         r.optional(o, "publisher_metadata", out.publisher_metadata) &&
         r.optional_object(o, "visuals");
}

}  // namespace

bool read_value(Reader& r, const boost::json::value& v, User& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && read_user_members(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, FullUser& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && read_user_members(r, *o, out) &&
         r.optional(*o, "created_at", out.created_at) &&
         r.optional(*o, "description", out.description) &&
         r.optional(*o, "likes_count", out.likes_count) &&
         r.optional(*o, "track_count", out.track_count) &&
         r.optional(*o, "groups_count", out.groups_count) &&
         r.optional(*o, "reposts_count", out.reposts_count) &&
         r.optional(*o, "comments_count", out.comments_count) &&
         r.optional(*o, "playlist_count", out.playlist_count) &&
         r.optional(*o, "followings_count", out.followings_count) &&
         r.optional(*o, "playlist_likes_count", out.playlist_likes_count) &&
         r.optional_object(*o, "visuals") && r.optional_object(*o, "creator_subscription") &&
         r.optional_array(*o, "creator_subscriptions");
}

bool read_value(Reader& r, const boost::json::value& v, TranscodingFormat& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "protocol", out.protocol) &&
         r.required(*o, "mime_type", out.mime_type);
}

bool read_value(Reader& r, const boost::json::value& v, Transcoding& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "url", out.url) && r.required(*o, "preset", out.preset) &&
         r.required(*o, "duration", out.duration_ms) && r.required(*o, "snipped", out.snipped) &&
         r.required(*o, "format", out.format) && r.required(*o, "quality", out.quality) &&
         r.required(*o, "is_legacy_transcoding", out.is_legacy_transcoding);
}

bool read_value(Reader& r, const boost::json::value& v, Media& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "transcodings", out.transcodings);
}

bool read_value(Reader& r, const boost::json::value& v, PublisherMetadata& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.optional(*o, "id", out.id) && r.optional(*o, "urn", out.urn) &&
         r.optional(*o, "artist", out.artist) &&
         r.optional(*o, "contains_music", out.contains_music) && r.optional(*o, "isrc", out.isrc);
}

bool read_value(Reader& r, const boost::json::value& v, RawTrack& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "user", out.user) && read_track_base(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, TrackStub& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "id", out.id) && r.required(*o, "kind", out.kind) &&
         r.optional(*o, "monetization_model", out.monetization_model) &&
         r.optional(*o, "policy", out.policy);
}

bool read_value(Reader& r, const boost::json::value& v, PlaylistTrack& out) {
  const boost::json::object* o = r.as_object(v);
  if (o == nullptr) return false;
  // A full track always carries its uploader; a stub never does. Deciding by
  // shape keeps a broken full track from passing as a stub.
  if (o->contains("user")) return read_value(r, v, out.emplace<RawTrack>());
  return read_value(r, v, out.emplace<TrackStub>());
}

bool read_value(Reader& r, const boost::json::value& v, Playlist& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "id", out.id) && r.required(*o, "kind", out.kind) &&
         r.required(*o, "title", out.title) && r.required(*o, "permalink_url", out.permalink_url) &&
         r.required(*o, "user", out.user) && r.optional(*o, "description", out.description) &&
         r.optional(*o, "artwork_url", out.artwork_url) &&
         r.optional(*o, "permalink", out.permalink) && r.optional(*o, "uri", out.uri) &&
         r.optional(*o, "user_id", out.user_id) && r.optional(*o, "created_at", out.created_at) &&
         r.optional(*o, "last_modified", out.last_modified) &&
         r.optional(*o, "display_date", out.display_date) &&
         r.optional(*o, "published_at", out.published_at) &&
         r.optional(*o, "release_date", out.release_date) &&
         r.optional(*o, "duration", out.duration_ms) &&
         r.optional(*o, "track_count", out.track_count) &&
         r.optional(*o, "likes_count", out.likes_count) &&
         r.optional(*o, "reposts_count", out.reposts_count) && r.optional(*o, "genre", out.genre) &&
         r.optional(*o, "tag_list", out.tag_list) && r.optional(*o, "label_name", out.label_name) &&
         r.optional(*o, "license", out.license) && r.optional(*o, "public", out.is_public) &&
         r.optional(*o, "sharing", out.sharing) &&
         r.optional(*o, "secret_token", out.secret_token) &&
         r.optional(*o, "embeddable_by", out.embeddable_by) &&
         r.optional(*o, "purchase_title", out.purchase_title) &&
         r.optional(*o, "purchase_url", out.purchase_url) &&
         r.optional(*o, "monetization_model", out.monetization_model) &&
         r.optional(*o, "policy", out.policy) &&
         r.optional(*o, "managed_by_feeds", out.managed_by_feeds) &&
         r.optional(*o, "set_type", out.set_type) && r.optional(*o, "is_album", out.is_album) &&
         r.optional(*o, "tracks", out.tracks);
}

bool read_value(Reader& r, const boost::json::value& v, TrackLike& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "created_at", out.created_at) &&
         r.required(*o, "kind", out.kind) && r.required(*o, "track", out.track);
}

bool read_value(Reader& r, const boost::json::value& v, PlaylistLike& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "created_at", out.created_at) &&
         r.required(*o, "kind", out.kind) && r.required(*o, "playlist", out.playlist);
}

}  // namespace trackwire::detail
