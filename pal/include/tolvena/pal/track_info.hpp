#pragma once
// The one track description that lists, the queue, the player and the
// now-playing display share.

#include <cstdint>
#include <optional>
#include <string>

namespace tolvena {

struct TrackInfo {
  std::uint64_t id = 0;
  std::string title;
  std::string artist;
  std::uint64_t durationMs = 0;
  std::optional<std::string> artworkUrl;
  std::string permalinkUrl;
  std::string durationHuman;  // always duration_human(durationMs)
  // True when the service offers the track only in encrypted form, which we cannot play.
  bool drmProtected = false;
  // True when the service does not offer the track in the listener's country.
  bool blocked = false;
  // True when the service offers only a short excerpt, which is what plays;
  // `durationMs` is the excerpt's length and `fullDurationMs` the whole track's.
  bool preview = false;
  std::uint64_t fullDurationMs = 0;
  // The uploader's user id, for their page; 0 when not known.
  std::uint64_t artistId = 0;

  // Whether the player can play it at all; the queue skips what it cannot.
  bool playable() const { return !drmProtected && !blocked; }

  // The artwork URL of the large (500x500) rendition, for the now-playing display.
  std::optional<std::string> artwork_hires() const;

  friend bool operator==(const TrackInfo&, const TrackInfo&) = default;
};

// "HH:MM:SS" with at least two digits per field; hours are always present and
// may grow past two digits. Divisions truncate.
std::string duration_human(std::uint64_t duration_ms);

}  // namespace tolvena
