/*
 * Derives a track's display values: the high-resolution artwork URL, by rewriting every "-large."
 * marker, and the zero-padded hours-minutes-seconds text of a duration.
 */
#include "tolvena/pal/track_info.hpp"

#include <cstdio>

namespace tolvena {

std::optional<std::string> TrackInfo::artwork_hires() const {
  if (!artworkUrl) return std::nullopt;
  static constexpr std::string_view kFrom = "-large.";
  static constexpr std::string_view kTo = "-t500x500.";
  std::string url = *artworkUrl;
  // Each search resumes just past the inserted text, so each marker is replaced once and scanning
  // only moves forward.
  for (auto pos = url.find(kFrom); pos != std::string::npos; pos = url.find(kFrom, pos)) {
    url.replace(pos, kFrom.size(), kTo);
    pos += kTo.size();
  }
  return url;
}

std::string duration_human(std::uint64_t duration_ms) {
  const std::uint64_t hours = duration_ms / 3'600'000;
  // Minutes come from the seconds within the hour: 3,723,000 ms is 3,723 s, 123 s past the hour,
  // giving 2.
  const std::uint64_t minutes = (duration_ms / 1000 % 3600) / 60;
  const std::uint64_t seconds = duration_ms / 1000 % 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(seconds));
  return buf;
}

}  // namespace tolvena
