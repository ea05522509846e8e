#pragma once
// The handful of audio clips the stand-in generates once and shares across its
// whole catalogue. Track durations are the clips' own lengths, so a player
// reaches the end when the catalogue says it will.

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvena::standin {

struct Clip {
  std::string_view name;
  std::int64_t duration_ms;
  double root_hz;  // lowest note of the clip's arpeggio
  double notes_per_s;
};

// Whole tracks. Short enough to generate in seconds, long enough to seek in.
inline constexpr std::array<Clip, 4> kClips = {{
    {"clip0", 16'000, 220.0, 4.0},
    {"clip1", 42'000, 261.63, 3.0},
    {"clip2", 77'000, 196.0, 2.0},
    {"clip3", 131'000, 293.66, 5.0},
}};

// The excerpt behind every snipped (preview) transcoding.
inline constexpr Clip kPreviewClip = {"preview", 30'000, 329.63, 6.0};

}  // namespace tolvena::standin
