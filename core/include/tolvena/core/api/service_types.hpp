#pragma once
// The small records the core works with once the service's answers are read:
// tracks with what playback needs, the library's playlists, the signed-in
// user. Also their conversions into the shared records the view models
// publish.

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvena/core/list_types.hpp"
#include "tolvena/pal/track_info.hpp"
#include "trackwire/models/items.hpp"
#include "trackwire/models/playlist.hpp"
#include "trackwire/models/track.hpp"
#include "trackwire/models/transcoding.hpp"
#include "trackwire/models/user.hpp"

namespace tolvena {

struct Track {
  std::uint64_t id = 0;
  std::string title;
  std::string artist;             // the uploader's username
  std::uint64_t duration_ms = 0;  // negative service durations read as 0
  std::optional<std::string> artwork_url;
  std::string permalink_url;
  std::vector<trackwire::Transcoding> transcodings;  // in the service's order
  std::string track_authorization;                   // may be empty
  // The whole track's length; a preview's `duration_ms` is only the excerpt's.
  std::uint64_t full_duration_ms = 0;
  std::string policy;  // the service's word on it where the listener is: "ALLOW", "BLOCK", ...
  std::string waveform_url;     // may name the older PNG image, or be empty
  std::uint64_t artist_id = 0;  // the uploader's user id

  // A wire track's own members, with the artist given.
  static Track from_base(const trackwire::TrackBase& base, std::string artist);
  static Track from_base(trackwire::TrackBase&& base, std::string artist);
  // A whole wire track; the artist is its uploader's username.
  static Track from_raw(const trackwire::RawTrack& raw);
  static Track from_raw(trackwire::RawTrack&& raw);
  // The posted or reposted track of a stream item; nothing for playlists.
  static std::optional<Track> from_stream_item(const trackwire::StreamItem& item);
  static std::optional<Track> from_stream_item(trackwire::StreamItem&& item);

  // True when the service offers the track only encrypted: some transcoding
  // is encrypted and every other one is a snipped preview. A track with no
  // transcodings is not protected.
  bool is_drm_protected() const;
  // True when the service keeps the track from the listener's country: it
  // says "BLOCK" and offers no transcoding at all.
  bool is_blocked() const;
  // True when what plays is only an excerpt: every transcoding is an
  // unencrypted snipped preview. An encrypted whole track with a preview
  // beside it is DRM-protected instead.
  bool is_preview() const;

  friend bool operator==(const Track&, const Track&) = default;
};

struct UserPlaylist {
  std::uint64_t id = 0;
  std::string title;
  std::optional<std::string> artwork_url;
  std::uint64_t track_count = 0;
  std::optional<std::string> permalink_url;
  std::uint64_t owner_id = 0;  // "user_id", or the nested user's id; 0 when neither reads
  bool is_public = true;       // false for "sharing": "private"

  // Lenient: nothing when "id" is not a non-negative integer; otherwise
  // defaults for whatever is missing or unusable ("Untitled", no artwork).
  static std::optional<UserPlaylist> from_value(const boost::json::value& value);

  friend bool operator==(const UserPlaylist&, const UserPlaylist&) = default;
};

// The non-negative integer "id" of each element of a playlist's "tracks",
// in order, full tracks and stubs alike; elements without one are skipped.
std::vector<std::uint64_t> playlist_track_ids(const boost::json::value& playlist);

// A user playlist as its owner edits it: its summary, and its content with
// every track id in order, also those of tracks that will not read.
struct EditablePlaylist {
  UserPlaylist playlist;
  PlaylistContent content;

  // Lenient, as `UserPlaylist::from_value`.
  static std::optional<EditablePlaylist> from_value(const boost::json::value& value);

  friend bool operator==(const EditablePlaylist&, const EditablePlaylist&) = default;
};

struct SystemPlaylist {
  std::string urn;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> artwork_url;
  std::uint64_t track_count = 0;

  // Lenient: nothing when "urn" is not a string; otherwise defaults.
  static std::optional<SystemPlaylist> from_value(const boost::json::value& value);

  friend bool operator==(const SystemPlaylist&, const SystemPlaylist&) = default;
};

// The library's playlists, each list in the order the service gave.
struct Library {
  std::vector<SystemPlaylist> system;
  std::vector<UserPlaylist> user;

  // Reads a "/me/library/all" page: each element of "collection" holds a
  // "system_playlist" or a "playlist", read leniently; elements that do not
  // read are skipped. Nothing when the page has no "collection" array.
  static std::optional<Library> from_page(const boost::json::value& page);

  friend bool operator==(const Library&, const Library&) = default;
};

// Who is signed in, for the account display.
struct MeInfo {
  std::string username;
  std::string avatar_url;

  static MeInfo from_user(const trackwire::User& user);

  friend bool operator==(const MeInfo&, const MeInfo&) = default;
};

// What every track list, the queue and the player show of a track.
TrackInfo info_from_track(const Track& track);
// The same, taking the texts over from a track that is not needed any more.
TrackInfo info_from_track(Track&& track);

// Playlist summaries for the library. A track count beyond the 32-bit range
// shows as the largest 32-bit count rather than wrapping around.
UserPlaylistInfo info_from_playlist(const UserPlaylist& playlist);
// A playlist of a person's page, a search or a link, with its owner's name.
UserPlaylistInfo info_from_playlist(const trackwire::Playlist& playlist);
// A person; counts the reduced shape lacks read as 0, a negative one as 0.
UserInfo info_from_user(const trackwire::User& user);
UserInfo info_from_user(const trackwire::FullUser& user);
SystemPlaylistInfo info_from_playlist(const SystemPlaylist& playlist);

}  // namespace tolvena
