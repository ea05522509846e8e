#pragma once
// Listeners' timed comments, generated page by page from the catalogue's seed
// and the track, so that even a track with ten thousand of them costs no
// memory until it is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvena/standin/catalogue.hpp"

namespace tolvena::standin {

struct Comment {
  std::int64_t id = 0;
  std::string body;
  std::int64_t created_at_s = 0;
  // Milliseconds into the track; nothing for a comment on the whole track.
  // Mostly within the track, some bunched at one moment, a few past its end.
  std::optional<std::int64_t> timestamp_ms;
  std::size_t user = 0;  // index into `Catalogue::users`
};

// The `index`th comment of `track` (0 is the newest); the same every time.
Comment comment_at(const Catalogue& c, const Track& track, std::size_t index);

struct CommentPage {
  std::vector<Comment> comments;
  std::optional<std::size_t> next_offset;  // nothing after the last comment
};

// The comments from `offset`: `limit` of them (at least one), except that
// now and then a page holds fewer and still names the next, as the service's
// pages do. Paging by `next_offset` reads each of `track.comment_count`
// comments once.
CommentPage comments_page(const Catalogue& c, const Track& track, std::size_t offset,
                          std::size_t limit);

}  // namespace tolvena::standin
