#pragma once
// The edits a person makes to one of their own playlists, as changes to its
// content, and the lines that refuse them. A playlist's rows show only the
// tracks that read; the ids of those that did not keep their places
// through every edit, so that a write never drops them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/core/list_types.hpp"

namespace tolvena::edits {

// What adding tracks does when some are in the playlist already.
enum class IfListed { ask, addAgain, skip };

// The most characters a playlist's title may have.
inline constexpr std::size_t kMaxTitleLength = 100;

// The title without the white space around it.
std::string_view trimmed_title(std::string_view title);
// Why `title` (trimmed) cannot name a playlist; nothing when it can.
std::optional<std::string> title_refusal(std::string_view title);
// "\"Mix\" can't hold more than 500 tracks."
std::string too_many_tracks(std::string_view title);
// The playlist is someone else's.
std::string not_yours(std::string_view title);

// Takes out the track shown in `row` of `rows` (the rows `content` shows).
// Nothing changes when that row no longer shows `track_id`.
void remove_row(const std::vector<TrackInfo>& rows, PlaylistContent& content, std::size_t row,
                std::uint64_t track_id);
// Moves the track shown in row `from` so that it shows in row `to`; the
// same checks as `remove_row`.
void move_row(const std::vector<TrackInfo>& rows, PlaylistContent& content, std::size_t from,
              std::size_t to, std::uint64_t track_id);

struct AddOutcome {
  std::optional<std::string> refusal;   // nothing was added, for this reason
  std::optional<std::string> question;  // `ask` and some are listed: nothing added yet
  std::vector<TrackInfo> listed;        // the tracks in the playlist already
  std::optional<std::string> added;     // "Added \"Song\" to \"Mix\"."; nothing when none were
};
// Appends `tracks` to `content`, each in the order given.
AddOutcome add_tracks(PlaylistContent& content, const std::vector<TrackInfo>& tracks,
                      IfListed if_listed);

}  // namespace tolvena::edits
