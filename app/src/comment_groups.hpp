#pragma once
// Where the comments' markers sit along the seek bar: each comment at its
// moment's share of the width, and comments whose markers would overlap
// gathered under one marker. Pure, so that a long list can be grouped on a
// worker thread.

#include <cstdint>
#include <vector>

#include "tolvena/core/playback/track_moments.hpp"

namespace tolvena::app {

struct CommentGroup {
  double x = 0;  // the marker's centre, in logical pixels from the bar's left
  // Indexes into the comment list, earliest moment first; never empty.
  std::vector<std::uint32_t> members;
  friend bool operator==(const CommentGroup&, const CommentGroup&) = default;
};

// Markers `marker_px` wide (spacing included) on a bar `width_px` wide that
// spans `duration_ms`. A comment joins the group before it when its marker
// would start within that group's marker; the group's marker sits at its
// first comment. Comments past the end are left out; nothing for an empty
// width or duration. Comments out of order are placed by their moments.
std::vector<CommentGroup> group_comments(const CommentList& comments, std::uint64_t duration_ms,
                                         double width_px, double marker_px);

}  // namespace tolvena::app
