/*
 * Holds the pure edits behind playlist editing: checking titles, building refusal and confirmation
 * messages, and changing a `PlaylistContent` in place by removing, moving or adding tracks. The
 * rows a user sees can skip ids in `content.trackIds` and can repeat ids. `slots_of` maps each
 * shown row to its position in the content, so an edit made on a row changes exactly that entry.
 * When the rows no longer match the content, removing and moving change nothing.
 */
#include "tolvena/core/playlists/playlist_edits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace tolvena::edits {
namespace {

// Characters, not bytes: a title in any script has the same room.
std::size_t characters(std::string_view text) {
  // This counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two-byte "é"
  // counts as one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The places in `content.trackIds` that `rows` show, row by row; nothing
// when the rows are not what `content` shows.
std::optional<std::vector<std::size_t>> slots_of(const std::vector<TrackInfo>& rows,
                                                 const PlaylistContent& content) {
  std::vector<std::size_t> slots;
  slots.reserve(rows.size());
  std::size_t at = 0;
  for (const auto& row : rows) {
    while (at < content.trackIds.size() && content.trackIds[at] != row.id) ++at;
    if (at == content.trackIds.size()) return std::nullopt;
    slots.push_back(at++);
  }
  return slots;
}

// `front()` needs a non-empty list. The callers only pass lists of size one.
std::string quoted_title(const std::vector<TrackInfo>& tracks) {
  return fmt::format("\"{}\"", tracks.front().title);
}

}  // namespace

std::string_view trimmed_title(std::string_view title) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = title.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // The length runs from the first kept character through the last, inclusive.
  return title.substr(first, title.find_last_not_of(kSpace) - first + 1);
}

std::optional<std::string> title_refusal(std::string_view title) {
  const auto trimmed = trimmed_title(title);
  if (trimmed.empty()) return "A playlist needs a title.";
  // The limit applies to the trimmed text, so surrounding spaces cost nothing.
  if (characters(trimmed) > kMaxTitleLength)
    return fmt::format("A playlist's title can be at most {} characters long.", kMaxTitleLength);
  return std::nullopt;
}

std::string too_many_tracks(std::string_view title) {
  return fmt::format("\"{}\" can't hold more than {} tracks.", title, kMaxPlaylistTracks);
}

std::string not_yours(std::string_view title) {
  return fmt::format("\"{}\" isn't yours: only its owner can change it.", title);
}

void remove_row(const std::vector<TrackInfo>& rows, PlaylistContent& content, std::size_t row,
                std::uint64_t track_id) {
  // A row index that no longer shows `track_id` comes from a stale view and is ignored.
  if (row >= rows.size() || rows[row].id != track_id) return;
  const auto slots = slots_of(rows, content);
  if (!slots) return;
  // Only the slot of this row is erased, so with rows [4,4,6] over [4,8,4,6], removing row 1
  // erases index 2 and leaves the first 4.
  content.trackIds.erase(content.trackIds.begin() + static_cast<std::ptrdiff_t>((*slots)[row]));
}

void move_row(const std::vector<TrackInfo>& rows, PlaylistContent& content, std::size_t from,
              std::size_t to, std::uint64_t track_id) {
  // Moving a row onto itself would be a no-op, so it is skipped before any work is done.
  if (from >= rows.size() || to >= rows.size() || rows[from].id != track_id || from == to) return;
  const auto slots = slots_of(rows, content);
  if (!slots) return;
  // The rows trade places among the places they hold; a track that did not
  // read keeps its own.
  std::vector<std::uint64_t> shown;
  shown.reserve(rows.size());
  for (const auto& r : rows) shown.push_back(r.id);
  const auto moved = shown[from];
  shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(from));
  shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(to), moved);
  // The shown ids are rewritten into the same slots. For [4,8,5,6] with rows [4,5,6], moving row 0
  // to 2 gives [5,8,6,4].
  for (std::size_t i = 0; i < shown.size(); ++i) content.trackIds[(*slots)[i]] = shown[i];
}

AddOutcome add_tracks(PlaylistContent& content, const std::vector<TrackInfo>& tracks,
                      IfListed if_listed) {
  AddOutcome out;
  // Membership is taken from the content before anything is added.
  const std::unordered_set<std::uint64_t> present(content.trackIds.begin(), content.trackIds.end());
  std::vector<TrackInfo> adding;
  for (const auto& t : tracks) {
    if (present.contains(t.id)) {
      out.listed.push_back(t);
      // Listed tracks go into `adding` under every mode except `skip`.
      if (if_listed == IfListed::skip) continue;
    }
    adding.push_back(t);
  }
  // When asking, nothing is added. The caller gets the question and decides.
  if (if_listed == IfListed::ask && !out.listed.empty()) {
    out.question = out.listed.size() == 1 ? fmt::format("{} is already in \"{}\".",
                                                        quoted_title(out.listed), content.title)
                                          : fmt::format("{} of these tracks are already in \"{}\".",
                                                        out.listed.size(), content.title);
    return out;
  }
  if (adding.empty()) return out;
  // The limit is all or nothing: if the whole batch would overflow, no track is added.
  if (content.trackIds.size() + adding.size() > kMaxPlaylistTracks) {
    out.refusal = too_many_tracks(content.title);
    return out;
  }
  for (const auto& t : adding) content.trackIds.push_back(t.id);
  out.added = adding.size() == 1
                  ? fmt::format("Added {} to \"{}\".", quoted_title(adding), content.title)
                  : fmt::format("Added {} tracks to \"{}\".", adding.size(), content.title);
  return out;
}

}  // namespace tolvena::edits
