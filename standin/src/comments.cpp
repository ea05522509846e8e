/*
 * Builds a track's comments on demand from the catalogue seed, the track id and each comment's
 * index, so any comment or page can be rebuilt without storing anything. comments_page asks
 * page_length how many comments a page holds, then builds each one with comment_at. comment_at
 * draws values shared by the whole track (busy moments, newest time) from one generator, and
 * values for one comment from a second generator seeded with the index. The text pools mix plain
 * phrases, emoji, text that looks like markup, other scripts and very long bodies.
 */
#include "tolvena/standin/comments.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {
namespace {

constexpr std::array<std::string_view, 18> kWords = {"love this",
                                                     "the bassline here",
                                                     "who's listening in 2025?",
                                                     "on repeat all week",
                                                     "that synth!!",
                                                     "goosebumps every time",
                                                     "this part though",
                                                     "saved it to my playlist",
                                                     "wait for it…",
                                                     "perfect for the night bus",
                                                     "the vocals 😍",
                                                     "best part",
                                                     "so underrated",
                                                     "turn it up",
                                                     "can't stop playing this",
                                                     "Vollgas ab hier",
                                                     "c’est magnifique",
                                                     "arrasou demais"};
constexpr std::array<std::string_view, 9> kEmoji = {
    "🔥🔥🔥", "😍", "🙌🏽🙌🏽", "💯", "🎧✨", "❤️", "👏👏👏", "🤯", "🇧🇷🇧🇷"};
// Text that looks like markup: shown as typed, never interpreted.
constexpr std::array<std::string_view, 8> kMarkup = {"<b>loud</b>",
                                                     "&amp; again &amp; again",
                                                     "<a href=\"x\">link</a>",
                                                     "<script>alert(1)</script>",
                                                     "5 < 6 && 7 > 3",
                                                     "<i>so</i> good",
                                                     "&lt;3",
                                                     "<img src=x onerror=alert(1)>"};
constexpr std::array<std::string_view, 6> kOther = {
    "line one\nline two", "مرحبا، رائع جدا",         "すごくいい曲",
    "  spaces around  ",  "@someone listen to this", "10/10 would listen again"};
// body repeats this between 5 and 14 times to make one very long comment.
constexpr std::string_view kLongSentence =
    "I have been listening to this every morning on the way to work and it still sounds new. ";

// A well-mixed value of two numbers.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  return Rng(a ^ (b * 0x9e3779b97f4a7c15ULL)).next();
}

// The result depends on both the catalogue seed and the track id, so tracks in one catalogue get
// different comment streams.
std::uint64_t track_seed(const Catalogue& c, const Track& t) {
  return mix(c.seed ^ 0xc033e475ULL, static_cast<std::uint64_t>(t.id));
}

std::string body(Rng& rng) {
  // The roll picks the kind of body. Under 45 gives a phrase, with an emoji added when chance(30)
  // holds. 45 to 64 gives emoji alone, 65 to 79 gives markup-like text, and 80 to 96 gives other
  // text. The rest gives the long repeated sentence.
  const auto roll = rng.below(100);
  if (roll < 45) {
    std::string text(rng.pick(kWords));
    if (rng.chance(30)) {
      text += ' ';
      text += rng.pick(kEmoji);
    }
    return text;
  }
  if (roll < 65) return std::string(rng.pick(kEmoji));
  if (roll < 80) return std::string(rng.pick(kMarkup));
  if (roll < 97) return std::string(rng.pick(kOther));
  std::string text;
  for (auto n = rng.between(5, 14); n > 0; --n) text += kLongSentence;
  return text;
}

// Pages that come back short: decided by where they start, so that the same
// request always gets the same page.
std::size_t page_length(std::uint64_t seed, std::size_t offset, std::size_t limit) {
  Rng rng(mix(seed ^ 0x5407ULL, offset));
  // A limit under 2 is returned unchanged because a page of one can't be shorter. Otherwise, when
  // chance(20) holds, the page is cut to 1 + below(limit - 1) items, for example 1 to 9 for a
  // limit of 10.
  if (limit < 2 || !rng.chance(20)) return limit;
  return 1 + rng.below(limit - 1);
}

}  // namespace

Comment comment_at(const Catalogue& c, const Track& track, std::size_t index) {
  const auto seed = track_seed(c, track);
  // Count and duration are floored at 1, so the divisions and ranges below stay usable for tracks
  // with no comments or no length.
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(track.comment_count, 1));
  const std::int64_t duration = std::max<std::int64_t>(track.full_duration_ms, 1);

  // One or two moments a crowd comments at (the drop, the chorus).
  Rng per_track(seed);
  std::array<std::int64_t, 2> moments{};
  // Each moment falls between a tenth and nine tenths of the track: a duration of 200000 gives
  // 20000 plus between(0, 160000).
  for (auto& m : moments) m = duration / 10 + per_track.between(0, duration * 8 / 10);
  const auto moment_count = 1 + per_track.below(2);
  const std::int64_t latest = kCatalogueNow - per_track.between(0, 3'600);

  // This generator depends on the index alone, so comment i never depends on other comments and a
  // page can start anywhere. Its draws come in a fixed order: user, body, time jitter, timestamp.
  Rng rng(mix(seed, index));
  Comment out;
  // track must be an element of c.tracks, because its position picks the id block. Within a block,
  // index 0 gets the highest id. With a count of 5, indices 0 to 4 get offsets 4 to 0, and any
  // index past count - 1 is clamped to offset 0.
  const auto track_index = static_cast<std::int64_t>(&track - c.tracks.data());
  // Newest first, ids falling with age; each track has its own block of ids.
  out.id = 2'000'000'000 + track_index * kManyComments +
           static_cast<std::int64_t>(count - 1 - std::min(index, count - 1));
  out.user = rng.below(c.users.size());
  out.body = body(rng);
  // gap spreads comments evenly between the track's creation and latest. It is floored at 2 so the
  // jitter range gap / 2 - 1 is never negative. For a span of 600000 s and a count of 5, gap is
  // 100000, and index 2 lands between latest - 249999 and latest - 200000. Because jitter stays
  // under half a gap, times fall as the index grows.
  const std::int64_t gap = std::max<std::int64_t>(
      (latest - track.created_at_s) / static_cast<std::int64_t>(count + 1), 2);
  out.created_at_s = latest - static_cast<std::int64_t>(index) * gap - rng.between(0, gap / 2 - 1);

  // Under 3 means no timestamp. 3 to 5 goes past the end by up to a minute. 6 to 34 lands within
  // 1.5 s of a moment, clamped into the track. The rest lands anywhere in the track.
  const auto where = rng.below(100);
  if (where < 3) {
    out.timestamp_ms = std::nullopt;
  } else if (where < 6) {
    out.timestamp_ms = duration + rng.between(1, 60'000);  // past the end
  } else if (where < 35) {
    const auto m = moments[rng.below(moment_count)];
    out.timestamp_ms = std::clamp<std::int64_t>(m + rng.between(-1'500, 1'500), 0, duration - 1);
  } else {
    out.timestamp_ms = rng.between(0, duration - 1);
  }
  return out;
}

CommentPage comments_page(const Catalogue& c, const Track& track, std::size_t offset,
                          std::size_t limit) {
  CommentPage page;
  // A negative count is treated as zero. An offset at or past the total gives an empty page with
  // no next_offset.
  const auto total = static_cast<std::size_t>(std::max<std::int64_t>(track.comment_count, 0));
  if (offset >= total) return page;
  // A limit of 0 is treated as 1. The length is then cut to what remains: a total of 25, offset 20
  // and limit 10 give at most 5 comments, and then no next offset.
  const auto n = std::min(
      page_length(track_seed(c, track), offset, std::max<std::size_t>(limit, 1)), total - offset);
  page.comments.reserve(n);
  for (std::size_t i = offset; i < offset + n; ++i)
    page.comments.push_back(comment_at(c, track, i));
  // next_offset is set only while comments remain past this page.
  if (offset + n < total) page.next_offset = offset + n;
  return page;
}

}  // namespace tolvena::standin
