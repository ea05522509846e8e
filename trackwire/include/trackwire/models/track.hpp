#pragma once
// The service's track object, read strictly: a required member that is
// missing, null or of another type fails the read; optional members may be
// missing or null. Members the system does not use are checked for their
// type but not copied, so reading a page costs little more than parsing it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trackwire/models/transcoding.hpp"
#include "trackwire/models/user.hpp"

namespace trackwire {

struct Media {
  std::vector<Transcoding> transcodings;  // in the service's order; may be empty
  friend bool operator==(const Media&, const Media&) = default;
};

// The members of a track object other than its "user".
//
// Also required, checked and not kept: "embeddable_by", "last_modified",
// "display_date", "permalink", "sharing", "tag_list", "state", "uri" (may be
// URN-style: never derive an id from it), "urn",
// "monetization_model" (text); "public", "commentable", "downloadable",
// "has_downloads_left" (booleans).
// Optional, checked and not kept: "created_at", "description", "caption",
// "genre", "label_name", "license", "purchase_title", "purchase_url",
// "release_date", "station_urn", "station_permalink" (text);
// "likes_count", "reposts_count", "comment_count", "download_count",
// "playback_count" (integers); "visuals" (object); "publisher_metadata"
// (object whose "id", "urn", "artist", "contains_music" and "isrc" have their
// types when present; other keys vary).
struct TrackBase {
  std::uint64_t id = 0;
  std::string kind;
  std::string title;
  std::int32_t duration_ms = 0;  // "duration"; a preview's is 30000
  std::int32_t full_duration_ms = 0;
  std::uint64_t user_id = 0;
  std::string permalink_url;
  std::optional<std::string> artwork_url;
  bool streamable = false;
  std::string policy;  // e.g. "ALLOW", "SNIP", "BLOCK"
  Media media;
  std::string track_authorization;          // may be empty
  std::string waveform_url;                 // on the wave host; may name a PNG or be empty
  std::optional<std::string> secret_token;  // a private track's, needed to read it again

  friend bool operator==(const TrackBase&, const TrackBase&) = default;
};

// A whole track object as the service sends it: its uploader plus the base members.
struct RawTrack : TrackBase {
  User user;
  friend bool operator==(const RawTrack&, const RawTrack&) = default;
};

// The reduced record that stands for most tracks of a long playlist:
// {"id", "kind", "monetization_model", "policy"}; the last two optional.
struct TrackStub {
  std::uint64_t id = 0;
  std::string kind;
  std::optional<std::string> policy;
  friend bool operator==(const TrackStub&, const TrackStub&) = default;
};

}  // namespace trackwire
