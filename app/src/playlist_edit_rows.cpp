#include "playlist_edit_rows.hpp"

namespace tolvena::app {

std::optional<std::size_t> latest_row(std::span<const TrackInfo> shown, std::size_t row,
                                      std::uint64_t track_id, std::span<const TrackInfo> latest) {
  if (row >= shown.size() || shown[row].id != track_id) return std::nullopt;
  // The how-many-th time the track is listed, counted from the top.
  std::size_t before = 0;
  for (std::size_t i = 0; i < row; ++i) before += shown[i].id == track_id;
  for (std::size_t i = 0; i < latest.size(); ++i) {
    if (latest[i].id != track_id) continue;
    if (before == 0) return i;
    --before;
  }
  return std::nullopt;
}

}  // namespace tolvena::app
