#include "comment_groups.hpp"

#include <algorithm>
#include <cmath>

namespace tolvena::app {

std::vector<CommentGroup> group_comments(const CommentList& comments, std::uint64_t duration_ms,
                                         double width_px, double marker_px) {
  std::vector<CommentGroup> groups;
  if (duration_ms == 0 || !std::isfinite(width_px) || width_px <= 0 || !std::isfinite(marker_px))
    return groups;
  const double marker = std::max(marker_px, 1.0);
  // A marker's centre stays half a marker inside each end, so that none is
  // cut off; a bar narrower than one marker puts them all in its middle.
  const double low = std::min(marker / 2, width_px / 2);
  const double high = std::max(width_px - marker / 2, low);

  struct Placed {
    double x;
    std::uint32_t index;
  };
  std::vector<Placed> placed;
  placed.reserve(comments.size());
  for (std::size_t i = 0; i < comments.size(); ++i) {
    const std::uint64_t at_ms = comments[i].atMs;
    if (at_ms > duration_ms) continue;
    // Milliseconds to a share of the width.
    const double x = static_cast<double>(at_ms) / static_cast<double>(duration_ms) * width_px;
    placed.push_back({std::clamp(x, low, high), static_cast<std::uint32_t>(i)});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.x < b.x; });

  for (const Placed& p : placed) {
    if (groups.empty() || p.x >= groups.back().x + marker) {
      groups.push_back({p.x, {p.index}});
    } else {
      groups.back().members.push_back(p.index);
    }
  }
  return groups;
}

}  // namespace tolvena::app
