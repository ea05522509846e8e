#pragma once
// The generated catalogue: artists, tracks, playlists, system playlists, the
// signed-in user's stream, likes, reposts, library and followings, and what
// each artist's page lists. It is a pure function of
// the seed and the sizes, so the same seed always serves the same answers.
// Everything here is immutable once generated; writes live in `Collections`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvena::standin {

// How much to generate. Tracks grow when the likes need more distinct tracks.
struct CatalogueSize {
  std::size_t users = 150;
  std::size_t tracks = 1200;
  std::size_t playlists = 60;
  std::size_t likes = 300;
  std::size_t reposts = 40;
  std::size_t stream = 120;
  // Per mille of the liked entries that are hidden on read (tracks deleted or made
  // private since), which makes some pages come back short.
  unsigned hidden_per_mille = 60;
};

// The catalogue's own "now", so that the same seed gives the same time stamps.
inline constexpr std::int64_t kCatalogueNow = 1'762'160'400;  // 2025-11-03T09:00:00Z

// What a track's `waveform_url` names and what the wave origin answers for it.
enum class WaveformKind {
  json,          // the wave origin's JSON
  png,           // an older track: a PNG on the asset origin; the same key gives the JSON
  none,          // `waveform_url` is ""
  missing,       // named on the wave origin, which answers 404
  malformed,     // not JSON
  too_few,       // fewer samples than `width`
  too_many,      // more samples than `width`
  out_of_range,  // samples below 0 and far above `height`
};
inline constexpr WaveformKind kWaveformKinds[] = {
    WaveformKind::json,     WaveformKind::png,         WaveformKind::none,
    WaveformKind::missing,  WaveformKind::malformed,   WaveformKind::too_few,
    WaveformKind::too_many, WaveformKind::out_of_range};
std::string_view waveform_kind_name(WaveformKind k);
std::optional<WaveformKind> waveform_kind_from_name(std::string_view name);

// What a transcoding's stream URL points at.
enum class MediaVariant { mp3, mp3_hls, aac_hls, abr_hls, aac_ctr_hls, aac_cbc_hls };
std::string_view variant_name(MediaVariant v);
std::optional<MediaVariant> variant_from_name(std::string_view name);

struct Transcoding {
  std::string uuid;  // identifies it inside its resolve URL
  std::string preset;
  std::string protocol;
  std::string mime_type;
  std::string quality;
  bool legacy = false;
  bool snipped = false;
  std::int64_t duration_ms = 0;
  MediaVariant variant = MediaVariant::aac_hls;
};

struct User {
  std::int64_t id = 0;
  std::string username, permalink, first_name, last_name, full_name;
  std::optional<std::string> city, country_code, description;
  std::optional<std::string> avatar_key;  // absent: the default avatar
  bool verified = false;
  bool pro = false;
  std::int64_t followers_count = 0, followings_count = 0, likes_count = 0, playlist_likes_count = 0,
               comments_count = 0, track_count = 0, playlist_count = 0;
  std::int64_t created_at_s = 0, last_modified_s = 0;
};

struct Track {
  std::int64_t id = 0;
  std::size_t user = 0;  // index into `Catalogue::users`
  std::string title, permalink, genre, tag_list, license, policy, monetization_model;
  std::optional<std::string> description, label_name, release_date, artwork_key;
  int publisher_metadata = 0;  // 0: null, 1: only id and urn, 2: full
  bool urn_uri = false;        // `uri` in the newer URN form
  bool has_visuals = false;
  bool commentable = true;
  bool downloadable = false;
  std::int64_t created_at_s = 0, last_modified_s = 0, display_date_s = 0;
  std::int64_t duration_ms = 0, full_duration_ms = 0;
  std::int64_t playback_count = 0, likes_count = 0, reposts_count = 0;
  std::int64_t comment_count = 0;  // what "/tracks/{id}/comments" pages through

  std::size_t clip = 0;  // index into `kClips`
  std::string media_id;  // opaque key of its media URLs
  std::string waveform_key;
  WaveformKind waveform = WaveformKind::json;
  std::string track_authorization;
  std::vector<Transcoding> transcodings;
  // "s-" and 11 letters or digits for a private track, reachable only with it; empty when public.
  std::string secret_token;
  bool is_private() const { return !secret_token.empty(); }
};

struct Playlist {
  std::int64_t id = 0;
  std::size_t user = 0;
  std::string title, permalink, genre, tag_list, set_type, license;
  bool is_album = false;
  std::optional<std::string> description, artwork_key;
  std::optional<std::int64_t> published_at_s;
  std::int64_t created_at_s = 0, last_modified_s = 0;
  std::int64_t likes_count = 0, reposts_count = 0;
  std::vector<std::int64_t> track_ids;  // may name tracks that no longer exist
  std::optional<std::int64_t> duration_override_ms;
  std::string secret_token;  // as a track's
  bool is_private() const { return !secret_token.empty(); }
};

struct SystemPlaylist {
  std::string urn, permalink, title, short_title, description, short_description, playlist_type;
  bool artwork_null = true;  // `artwork_url` null beside `calculated_artwork_url`
  std::string artwork_key;
  std::int64_t last_updated_s = 0;
  std::vector<std::int64_t> track_ids;
};

enum class ItemKind { track, playlist };

// One entry of a user's likes or reposts, newest first.
struct CollectionEntry {
  std::int64_t created_at_ms = 0;
  ItemKind kind = ItemKind::track;
  std::int64_t item_id = 0;
  bool hidden = false;  // filtered out on read, like a deleted or private track
};

// The order of likes and reposts: newest first, ties broken by kind and id so
// that every entry has one place and cursors never skip or repeat one.
bool newer_first(const CollectionEntry& a, const CollectionEntry& b);

struct StreamItem {
  enum class Type { track, track_repost, playlist, playlist_repost };
  Type type = Type::track;
  std::int64_t created_at_s = 0;
  std::size_t user = 0;   // poster or reposter
  std::size_t index = 0;  // into tracks or playlists
  std::string uuid;
  std::optional<std::string> caption;
};

// One user the signed-in user follows.
struct Follow {
  std::int64_t followed_at_ms = 0;
  std::size_t user = 0;  // index into `Catalogue::users`
};

// What a user's page lists, public items only, in the order the API serves them.
struct UserWorks {
  std::vector<std::size_t> tracks;     // newest display date first, ties by id descending
  std::vector<std::size_t> playlists;  // sets that are not albums, newest first
  std::vector<std::size_t> albums;
};

// The order of a user's tracks: newest `display_date` first, ties broken by id descending.
bool newer_display_first(const Track& a, const Track& b);

struct LibraryEntry {
  enum class Type { system_playlist_like, playlist_like, own_playlist, album_like };
  Type type = Type::playlist_like;
  std::int64_t created_at_s = 0;
  std::size_t index = 0;  // into system_playlists or playlists
  std::string uuid;
};

class Catalogue {
 public:
  std::uint64_t seed = 0;
  CatalogueSize size;
  std::size_t me = 0;  // index of the signed-in user in `users`
  std::vector<User> users;
  std::vector<Track> tracks;
  std::vector<Playlist> playlists;
  std::vector<SystemPlaylist> system_playlists;
  std::vector<StreamItem> stream;
  std::vector<CollectionEntry> likes;
  std::vector<CollectionEntry> reposts;
  std::vector<LibraryEntry> library;
  std::vector<Follow> followings;  // newest first

  const User& me_user() const { return users[me]; }
  const User* user_by_id(std::int64_t id) const;
  const Track* track_by_id(std::int64_t id) const;
  const Track* track_by_media_id(const std::string& media_id) const;
  const Track* track_by_waveform_key(const std::string& key) const;
  const Playlist* playlist_by_id(std::int64_t id) const;
  const SystemPlaylist* system_playlist_by_urn(const std::string& urn) const;
  // Permalinks are unique: users' among users, tracks' and playlists' within their user.
  const User* user_by_permalink(std::string_view permalink) const;
  const Track* track_by_permalink(const User& user, std::string_view permalink) const;
  const Playlist* playlist_by_permalink(const User& user, std::string_view permalink) const;
  const UserWorks& works_of(const User& user) const;

  // Fills the lookup maps and the users' works; called once by `generate_catalogue`.
  void index();

 private:
  std::unordered_map<std::int64_t, std::size_t> users_by_id_, tracks_by_id_, playlists_by_id_;
  std::unordered_map<std::string, std::size_t> tracks_by_media_id_, tracks_by_waveform_key_,
      system_by_urn_, users_by_permalink_;
  // Keyed by "<user index>/<permalink>".
  std::unordered_map<std::string, std::size_t> tracks_by_permalink_, playlists_by_permalink_;
  std::vector<UserWorks> works_;  // by user index
};

Catalogue generate_catalogue(std::uint64_t seed, const CatalogueSize& size);

// Tracks a demo shows first have a JSON waveform and comments: those of the
// first stream items and likes, and the first tracks that searching one of
// these words finds.
inline constexpr std::size_t kShowcaseItems = 12;
inline constexpr std::string_view kShowcaseWords[] = {"midnight", "golden", "blue", "neon"};
// One or two tracks of every catalogue have this many comments.
inline constexpr std::int64_t kManyComments = 10'000;

// Whether "/tracks/{id}/related" names any track for `track`: every seventh
// track has none, as many of the service's tracks have none.
inline bool has_related(const Track& track) {
  return track.id % 7 != 0;
}

// The reposts on another user's page, newest first: generated from the seed
// and the user, public tracks and playlists only, none for some users. The
// signed-in user's own are `Catalogue::reposts`, which writes change.
std::vector<CollectionEntry> user_reposts(const Catalogue& c, const User& user);

}  // namespace tolvena::standin
