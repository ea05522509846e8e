#pragma once
// The service's track object, read strictly: a required member that is
// missing, null or of another type fails the read; optional members may be
// missing or null.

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

// Label data; its members vary from track to track, so all are optional.
struct PublisherMetadata {
  std::optional<std::uint64_t> id;
  std::optional<std::string> urn;
  std::optional<std::string> artist;
  std::optional<bool> contains_music;
  std::optional<std::string> isrc;
  friend bool operator==(const PublisherMetadata&, const PublisherMetadata&) = default;
};

// The members of a track object other than its "user".
struct TrackBase {
  // Required.
  std::uint64_t id = 0;
  std::string title;
  std::int32_t duration_ms = 0;  // "duration"; a preview's is 30000
  std::int32_t full_duration_ms = 0;
  std::string kind;
  std::string permalink;
  std::string permalink_url;
  std::string uri;  // may be URN-style; never derive an id from it
  std::string urn;
  std::uint64_t user_id = 0;
  std::string embeddable_by;
  std::string last_modified;
  std::string display_date;
  bool is_public = false;  // "public"
  std::string sharing;
  std::string tag_list;
  bool commentable = false;
  bool downloadable = false;
  bool has_downloads_left = false;
  std::string state;
  bool streamable = false;
  std::string waveform_url;
  Media media;
  std::string track_authorization;  // may be empty
  std::string monetization_model;
  std::string policy;  // e.g. "ALLOW", "SNIP", "BLOCK"

  // Optional.
  std::optional<std::string> artwork_url;
  std::optional<std::string> created_at;
  std::optional<std::string> description;
  std::optional<std::string> caption;
  std::optional<std::string> genre;
  std::optional<std::string> label_name;
  std::optional<std::string> license;
  std::optional<std::string> purchase_title;
  std::optional<std::string> purchase_url;
  std::optional<std::string> release_date;
  std::optional<std::string> secret_token;
  std::optional<std::string> station_urn;
  std::optional<std::string> station_permalink;
  std::optional<std::int64_t> likes_count;
  std::optional<std::int64_t> reposts_count;
  std::optional<std::int64_t> comment_count;
  std::optional<std::int64_t> download_count;
  std::optional<std::int64_t> playback_count;
  std::optional<PublisherMetadata> publisher_metadata;
  // "visuals" must be an object or null; it is not kept.

  friend bool operator==(const TrackBase&, const TrackBase&) = default;
};

// A whole track object as the service sends it: its uploader plus the base members.
struct RawTrack : TrackBase {
  User user;
  friend bool operator==(const RawTrack&, const RawTrack&) = default;
};

// The reduced record that stands for most tracks of a long playlist:
// {"id", "kind", "monetization_model", "policy"}.
struct TrackStub {
  std::uint64_t id = 0;
  std::string kind;
  std::optional<std::string> monetization_model;
  std::optional<std::string> policy;
  friend bool operator==(const TrackStub&, const TrackStub&) = default;
};

}  // namespace trackwire
