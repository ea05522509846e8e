#pragma once
// The waveforms the wave origin serves: per key, levels shaped like a piece of
// music, and per track what its kind makes of them (the JSON, a broken
// answer or none). The older tracks' PNG is drawn from the same levels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/standin/catalogue.hpp"

namespace tolvena::standin {

inline constexpr int kWaveformWidth = 1800;
inline constexpr int kWaveformHeight = 140;

// `kWaveformWidth` levels from 0 to `kWaveformHeight` for a key, the same for
// the same key: a quiet intro, a louder body in sections with a few dips, a
// fade at the end.
std::vector<int> waveform_levels(std::string_view key);

// The wave origin's body for `track`'s key; nothing where it answers 404 (a
// missing waveform, or a track whose `waveform_url` is empty).
std::optional<std::string> waveform_body(const Track& track);

// A greyscale PNG of the levels, as the older tracks' `waveform_url` names.
std::string waveform_png(std::string_view key);

}  // namespace tolvena::standin
