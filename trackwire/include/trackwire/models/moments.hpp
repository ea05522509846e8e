#pragma once
// What the service says of a track's moments: its waveform document (on the
// wave host, not the API) and its listeners' timed comments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"

namespace trackwire {

// {"width", "height", "samples"}: `width` samples from 0 to `height`, as the
// service promises; what they really hold is for the caller to judge. Any
// number reads (integers, fractions, negative, huge).
struct WaveformDoc {
  double width = 0;
  double height = 0;
  std::vector<double> samples;
  friend bool operator==(const WaveformDoc&, const WaveformDoc&) = default;
};

// Who left a comment: only what the comment shows ("id", "username"
// required; "avatar_url" optional).
struct Commenter {
  std::uint64_t id = 0;
  std::string username;
  std::optional<std::string> avatar_url;
  friend bool operator==(const Commenter&, const Commenter&) = default;
};

// One comment: "id", "body" and "user" required; "timestamp" (milliseconds
// into the track) optional, null for a comment on the whole track. Other
// members are not read.
struct Comment {
  std::uint64_t id = 0;
  std::string body;
  std::optional<double> timestamp;
  Commenter user;
  friend bool operator==(const Comment&, const Comment&) = default;
};

// A page of "/tracks/{id}/comments": the comments that read, how many
// elements did not (user content: one odd comment must not hide the rest),
// and "next_href" when it is a string.
struct CommentPage {
  std::vector<Comment> comments;
  std::size_t skipped = 0;
  std::optional<std::string> next_href;
  friend bool operator==(const CommentPage&, const CommentPage&) = default;
};

// Strict: syntax errors and a document without the three members, or with a
// member of another type, fail with the path and position.
tolvena::Result<WaveformDoc> convert_waveform(std::string_view body);
// Fails on syntax errors, a root that is not an object and a missing or
// mistyped "collection"; elements that do not read are counted and skipped.
tolvena::Result<CommentPage> convert_comment_page(std::string_view body);

}  // namespace trackwire
