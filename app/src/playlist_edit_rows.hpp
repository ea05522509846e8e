#pragma once
// Where a row the window shows is in the playlist's latest list. Edits apply
// in the view model at once, but reach the window a moment later, so a key
// pressed twice quickly names a row of a list that has moved on since; the
// track's occurrence (a playlist may list a track twice) finds it again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tolvena/pal/track_info.hpp"

namespace tolvena::app {

// The row of `latest` that holds the track shown at `row` of `shown`, which
// must hold `track_id`; nothing when either list does not hold it.
std::optional<std::size_t> latest_row(std::span<const TrackInfo> shown, std::size_t row,
                                      std::uint64_t track_id, std::span<const TrackInfo> latest);

}  // namespace tolvena::app
