/*
 * Readers that turn parsed values into wire records. Each read_value first requires an object
 * through r.as_object, then hands it to a field table built once on the first call (a
 * function-local static). The table binds keys to record fields, or only checks the type of
 * members the record does not keep. Nested records, such as a track's user or a playlist's tracks,
 * are read by these same overloads, called back through the table. Every step is joined with && or
 * an early return, so the first failure ends the read and stays the one recorded in the Reader.
 */
#include "records_read.hpp"

#include "trackwire/json/fields.hpp"

namespace trackwire {

using json::AnyArray;
using json::AnyObject;
using json::Field;
using json::Fields;
using json::FieldTable;
using json::Reader;
using json::Text;

namespace {

// Label data: the documented keys have their types when present; the rest vary.
struct PublisherMetadata {};

// Nothing is stored: the record is empty and each listed key is only checked for its type when
// present, so a string "id" fails the read but a valid one is dropped.
bool read_value(Reader& r, const boost::json::value& v, PublisherMetadata& out) {
  using F = Fields<PublisherMetadata>;
  // Built on the first call and shared by every later one; C++ runs a local static's initializer
  // once even when first reads happen on several threads.
  static const FieldTable<PublisherMetadata> table{
      F::check_optional<std::uint64_t>("id"), F::check_optional<Text>("urn"),
      F::check_optional<Text>("artist"),      F::check_optional<bool>("contains_music"),
      F::check_optional<Text>("isrc"),
  };
  // A null from as_object ends the read with false; the && keeps table.read from ever seeing a
  // non-object.
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

// The members of the reduced user, for either user shape.
template <class Out>
std::vector<Field<Out>> user_fields() {
  using F = Fields<Out>;
  // F::template is needed because Fields<Out> depends on the template parameter. Every member
  // entry names a field that both User and FullUser must have, since the same list is instantiated
  // for each; check entries are required keys whose text is verified and dropped.
  return {
      F::template member<&Out::id>("id"),
      F::template member<&Out::kind>("kind"),
      F::template member<&Out::username>("username"),
      F::template member<&Out::permalink_url>("permalink_url"),
      F::template member<&Out::avatar_url>("avatar_url"),
      F::template check<Text>("permalink"),
      F::template check<Text>("uri"),
      F::template check<Text>("urn"),
      F::template check_optional<Text>("last_modified"),
      F::template check_optional<Text>("first_name"),
      F::template check_optional<Text>("last_name"),
      F::template member<&Out::full_name>("full_name"),
      F::template member<&Out::followers_count>("followers_count"),
      F::template member<&Out::verified>("verified"),
      F::template member<&Out::city>("city"),
      F::template member<&Out::country_code>("country_code"),
      F::template check_optional<Text>("station_urn"),
      F::template check_optional<Text>("station_permalink"),
      F::template check_optional<AnyObject>("badges"),
  };
}

// A plain function so the static in RawTrack's reader can be built from its result. Keys and field
// names need not match: the JSON key "duration" fills RawTrack::duration_ms and "full_duration"
// fills full_duration_ms.
std::vector<Field<RawTrack>> track_fields() {
  using F = Fields<RawTrack>;
  return {
      F::member<&RawTrack::user>("user"),
      F::member<&RawTrack::id>("id"),
      F::member<&RawTrack::kind>("kind"),
      F::member<&RawTrack::title>("title"),
      F::member<&RawTrack::duration_ms>("duration"),
      F::member<&RawTrack::full_duration_ms>("full_duration"),
      F::member<&RawTrack::user_id>("user_id"),
      F::member<&RawTrack::permalink_url>("permalink_url"),
      F::member<&RawTrack::artwork_url>("artwork_url"),
      F::member<&RawTrack::streamable>("streamable"),
      F::member<&RawTrack::policy>("policy"),
      F::member<&RawTrack::media>("media"),
      F::member<&RawTrack::track_authorization>("track_authorization"),
      F::member<&RawTrack::waveform_url>("waveform_url"),
      F::member<&RawTrack::secret_token>("secret_token"),
      // Required, not kept.
      F::check<Text>("embeddable_by"),
      F::check<Text>("last_modified"),
      F::check<Text>("display_date"),
      F::check<Text>("permalink"),
      F::check<Text>("sharing"),
      F::check<Text>("tag_list"),
      F::check<Text>("state"),
      F::check<Text>("uri"),
      F::check<Text>("urn"),
      F::check<Text>("monetization_model"),
      F::check<bool>("public"),
      F::check<bool>("commentable"),
      F::check<bool>("downloadable"),
      F::check<bool>("has_downloads_left"),
      // Optional, not kept.
      F::check_optional<Text>("created_at"),
      F::check_optional<Text>("description"),
      F::check_optional<Text>("caption"),
      F::check_optional<Text>("genre"),
      F::check_optional<Text>("label_name"),
      F::check_optional<Text>("license"),
      F::check_optional<Text>("purchase_title"),
      F::check_optional<Text>("purchase_url"),
      F::check_optional<Text>("release_date"),
      F::check_optional<Text>("station_urn"),
      F::check_optional<Text>("station_permalink"),
      F::check_optional<std::int64_t>("likes_count"),
      F::check_optional<std::int64_t>("reposts_count"),
      F::check_optional<std::int64_t>("comment_count"),
      F::check_optional<std::int64_t>("download_count"),
      F::check_optional<std::int64_t>("playback_count"),
      F::check_optional<PublisherMetadata>("publisher_metadata"),
      F::check_optional<AnyObject>("visuals"),
  };
}

}  // namespace

bool read_value(Reader& r, const boost::json::value& v, User& out) {
  // The shared user list as it stands; User keeps only the reduced members.
  static const FieldTable<User> table{user_fields<User>()};
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

// FullUser takes the reduced user's list and appends its counters, description and further checked
// members, so a change to user_fields changes both records.
bool read_value(Reader& r, const boost::json::value& v, FullUser& out) {
  using F = Fields<FullUser>;
  // The lambda runs once, when the static is first initialized, and its returned vector becomes
  // the table.
  static const FieldTable<FullUser> table{[] {
    std::vector<Field<FullUser>> fields = user_fields<FullUser>();
    // Each entry of the braced list is copied onto the end, after the shared user entries.
    for (const auto& field : {
             F::member<&FullUser::likes_count>("likes_count"),
             F::member<&FullUser::track_count>("track_count"),
             F::member<&FullUser::groups_count>("groups_count"),
             F::member<&FullUser::reposts_count>("reposts_count"),
             F::member<&FullUser::comments_count>("comments_count"),
             F::member<&FullUser::playlist_count>("playlist_count"),
             F::member<&FullUser::followings_count>("followings_count"),
             F::member<&FullUser::playlist_likes_count>("playlist_likes_count"),
             F::check_optional<Text>("created_at"),
             F::member<&FullUser::description>("description"),
             F::check_optional<AnyObject>("visuals"),
             F::check_optional<AnyObject>("creator_subscription"),
             F::check_optional<AnyArray>("creator_subscriptions"),
         })
      fields.push_back(field);
    return fields;
  }()};
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

// The format object nested in each transcoding; both of its members are bound to fields.
bool read_value(Reader& r, const boost::json::value& v, TranscodingFormat& out) {
  using F = Fields<TranscodingFormat>;
  static const FieldTable<TranscodingFormat> table{
      F::member<&TranscodingFormat::protocol>("protocol"),
      F::member<&TranscodingFormat::mime_type>("mime_type"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, Transcoding& out) {
  using F = Fields<Transcoding>;
  // "format" is read through the TranscodingFormat overload above, and "duration" lands in
  // duration_ms.
  static const FieldTable<Transcoding> table{
      F::member<&Transcoding::url>("url"),
      F::member<&Transcoding::preset>("preset"),
      F::member<&Transcoding::duration_ms>("duration"),
      F::member<&Transcoding::snipped>("snipped"),
      F::member<&Transcoding::format>("format"),
      F::member<&Transcoding::quality>("quality"),
      F::member<&Transcoding::is_legacy_transcoding>("is_legacy_transcoding"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

// Media has a single required member, whose elements are read as Transcoding records.
bool read_value(Reader& r, const boost::json::value& v, Media& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "transcodings", out.transcodings);
}

bool read_value(Reader& r, const boost::json::value& v, RawTrack& out) {
  static const FieldTable<RawTrack> table{track_fields()};
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

// The stub form of a playlist entry: id, kind and policy are kept, and monetization_model is only
// checked when present.
bool read_value(Reader& r, const boost::json::value& v, TrackStub& out) {
  using F = Fields<TrackStub>;
  static const FieldTable<TrackStub> table{
      F::member<&TrackStub::id>("id"),
      F::member<&TrackStub::kind>("kind"),
      F::member<&TrackStub::policy>("policy"),
      F::check_optional<Text>("monetization_model"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, PlaylistTrack& out) {
  const boost::json::object* o = r.as_object(v);
  // as_object has already recorded the type failure, so false is returned without choosing an
  // alternative.
  if (o == nullptr) return false;
  // A full track always carries its uploader; a stub never does. Deciding by
  // shape keeps a broken full track from passing as a stub.
  if (o->contains("user")) return read_value(r, v, out.emplace<RawTrack>());
  // emplace replaces whatever alternative the variant held, so a reused PlaylistTrack never mixes
  // two reads. For example {"id":1,"kind":"track","policy":"ALLOW"} has no "user" and is read as a
  // stub.
  return read_value(r, v, out.emplace<TrackStub>());
}

// Each element of "tracks" goes through the PlaylistTrack reader, so one playlist can mix full
// tracks and stubs; "sharing" is kept while the other descriptive strings are only checked.
bool read_value(Reader& r, const boost::json::value& v, Playlist& out) {
  using F = Fields<Playlist>;
  static const FieldTable<Playlist> table{
      F::member<&Playlist::id>("id"),
      F::member<&Playlist::kind>("kind"),
      F::member<&Playlist::title>("title"),
      F::member<&Playlist::permalink_url>("permalink_url"),
      F::member<&Playlist::user>("user"),
      F::member<&Playlist::duration_ms>("duration"),
      F::member<&Playlist::track_count>("track_count"),
      F::member<&Playlist::tracks>("tracks"),
      F::member<&Playlist::artwork_url>("artwork_url"),
      F::member<&Playlist::secret_token>("secret_token"),
      F::member<&Playlist::is_album>("is_album"),
      F::check_optional<Text>("description"),
      F::check_optional<Text>("permalink"),
      F::check_optional<Text>("uri"),
      F::check_optional<Text>("created_at"),
      F::check_optional<Text>("last_modified"),
      F::check_optional<Text>("display_date"),
      F::check_optional<Text>("published_at"),
      F::check_optional<Text>("release_date"),
      F::check_optional<Text>("genre"),
      F::check_optional<Text>("tag_list"),
      F::check_optional<Text>("label_name"),
      F::check_optional<Text>("license"),
      F::member<&Playlist::sharing>("sharing"),
      F::check_optional<Text>("embeddable_by"),
      F::check_optional<Text>("purchase_title"),
      F::check_optional<Text>("purchase_url"),
      F::check_optional<Text>("monetization_model"),
      F::check_optional<Text>("policy"),
      F::check_optional<Text>("set_type"),
      F::check_optional<std::uint64_t>("user_id"),
      F::check_optional<std::int64_t>("likes_count"),
      F::check_optional<std::int64_t>("reposts_count"),
      F::check_optional<bool>("public"),
      F::check_optional<bool>("managed_by_feeds"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

// Three required members read in order; && stops at the first failure, so if both "created_at" and
// "track" are missing, the failure names "created_at" and "track" is never looked at.
bool read_value(Reader& r, const boost::json::value& v, TrackLike& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "created_at", out.created_at) &&
         r.required(*o, "kind", out.kind) && r.required(*o, "track", out.track);
}

// Same shape as TrackLike, with a "playlist" member read by the Playlist reader.
bool read_value(Reader& r, const boost::json::value& v, PlaylistLike& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "created_at", out.created_at) &&
         r.required(*o, "kind", out.kind) && r.required(*o, "playlist", out.playlist);
}

}  // namespace trackwire
