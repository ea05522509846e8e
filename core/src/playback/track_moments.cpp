#include "tolvena/core/playback/track_moments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "trackwire/models/moments.hpp"

namespace tolvena {

std::vector<float> Waveform::reduce(std::size_t bars) const {
  std::vector<float> heights;
  const std::size_t n = levels.size();
  if (n == 0 || bars == 0) return heights;
  heights.reserve(bars);
  for (std::size_t b = 0; b < bars; ++b) {
    const std::size_t first = b * n / bars;
    const std::size_t end = (b + 1) * n / bars;
    std::uint8_t level = 0;
    if (end > first) {
      level = *std::max_element(levels.begin() + static_cast<std::ptrdiff_t>(first),
                                levels.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      // More bars than samples: the sample under the bar's middle.
      level = levels[std::min(n - 1, (2 * b + 1) * n / (2 * bars))];
    }
    heights.push_back(static_cast<float>(level) / 255.0F);
  }
  return heights;
}

Result<Waveform> waveform_from_json(std::string_view body) {
  auto doc = trackwire::convert_waveform(body);
  if (!doc) return std::unexpected(std::move(doc).error().wrap("waveform"));
  auto bad = [](std::string what) {
    return std::unexpected(Error("waveform: " + what, ErrorKind::parse));
  };
  if (!std::isfinite(doc->height) || doc->height <= 0)
    return bad(fmt::format("height {} is not a positive number", doc->height));
  if (doc->samples.empty()) return bad("no samples");
  if (doc->samples.size() > Waveform::kMaxSamples)
    return bad(fmt::format("{} samples, more than a waveform holds", doc->samples.size()));
  Waveform waveform;
  waveform.levels.reserve(doc->samples.size());
  for (double sample : doc->samples) {
    const double share = std::clamp(sample / doc->height, 0.0, 1.0);
    waveform.levels.push_back(static_cast<std::uint8_t>(std::lround(share * 255.0)));
  }
  return waveform;
}

std::optional<TimedComment> timed_comment(trackwire::Comment&& comment, std::uint64_t duration_ms) {
  // Beyond any track's length (a year): also keeps the conversion defined.
  constexpr double kLongest = 365.0 * 24 * 3600 * 1000;
  if (!comment.timestamp || !std::isfinite(*comment.timestamp) || *comment.timestamp < 0 ||
      *comment.timestamp > kLongest)
    return std::nullopt;
  if (duration_ms > 0 && *comment.timestamp > static_cast<double>(duration_ms)) return std::nullopt;
  return TimedComment{
      .id = comment.id,
      .atMs = static_cast<std::uint64_t>(*comment.timestamp),
      .body = std::move(comment.body),
      .userId = comment.user.id,
      .username = std::move(comment.user.username),
      .avatarUrl = std::move(comment.user.avatar_url),
  };
}

}  // namespace tolvena
