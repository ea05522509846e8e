#pragma once
// What the seek bar shows of a track besides where it is: the shape of its
// sound (the service's waveform) and the listeners' comments at the moments
// they were left. Immutable values, shared by the playback state's copies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"
#include "tolvena/shared.hpp"

namespace trackwire {
struct Comment;
}

namespace tolvena {

struct Waveform {
  // One level per sample the service gave, from 0 (silence) to 255 (the
  // image's full height); at most `kMaxSamples`.
  std::vector<std::uint8_t> levels;

  static constexpr std::size_t kMaxSamples = 16'384;

  // The levels as `bars` heights from 0 to 1, each the loudest sample of its
  // share of the track (a bar between two samples takes the nearer one).
  // Nothing when there are no levels or no bars.
  std::vector<float> reduce(std::size_t bars) const;

  bool empty() const { return levels.empty(); }
  friend bool operator==(const Waveform&, const Waveform&) = default;
};

// The waveform of a waveform document. Samples are taken against the
// document's height and clamped into it (negative ones are silence, huge
// ones full); a count other than the width is used as it is. A height that
// is not positive, no samples, more than `kMaxSamples` or a document that
// does not read fail (`parse`).
Result<Waveform> waveform_from_json(std::string_view body);

// A listener's comment at a moment of the track.
struct TimedComment {
  std::uint64_t id = 0;
  std::uint64_t atMs = 0;  // within the track
  std::string body;        // plain text: never shown as markup
  std::uint64_t userId = 0;
  std::string username;
  std::optional<std::string> avatarUrl;
  friend bool operator==(const TimedComment&, const TimedComment&) = default;
};

using CommentList = std::vector<TimedComment>;

// The comment as the bar shows it; nothing when it has no moment within a
// track `duration_ms` long (a length of 0 is unknown: any moment counts).
std::optional<TimedComment> timed_comment(trackwire::Comment&& comment, std::uint64_t duration_ms);
// The current track's waveform and comments, as far as they are known.
struct TrackMoments {
  std::uint64_t trackId = 0;  // 0: no track
  // Empty while loading, and for a track without a usable waveform: the
  // plain bar shows then.
  Shared<Waveform> waveform;
  // Sorted by moment, at most `kMaxComments`, each within the track.
  Shared<CommentList> comments;

  static constexpr std::size_t kMaxComments = 1000;
  friend bool operator==(const TrackMoments&, const TrackMoments&) = default;
};

}  // namespace tolvena
