#pragma once
// The two records kept between runs and their JSON texts: `State` (the play
// queue and position, `state.json`) and `Settings` (volume, sidebar layout and
// a dismissed update, the autoplay and comments switches, `settings.json`). Texts are written
// compact with the keys in a fixed order; readers ignore unknown keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"

namespace tolvena::persistence {

struct State {
  std::vector<std::uint64_t> queue_ids;  // in play order; a track queued twice is there twice
  std::optional<std::uint64_t> current_index;
  std::optional<std::uint64_t> current_track_id;
  std::uint64_t pos_ms = 0;
  // While shuffled: the order shuffle off returns to, as positions in
  // `queue_ids`. Nothing when not shuffled.
  std::optional<std::vector<std::uint64_t>> unshuffled;
  std::string repeat = "off";  // "off", "all" or "one"; anything else reads as "off"
  // The first position autoplay added; nothing when it added none.
  std::optional<std::uint64_t> autoplay_from;
  friend bool operator==(const State&, const State&) = default;
};

struct Settings {
  double volume = 1.0;
  std::uint32_t sidebar_width = 240;
  bool sidebar_visible = true;
  std::optional<std::string> dismissed_update_version;
  bool autoplay = true;       // related tracks follow when the queue runs out
  bool show_comments = true;  // listeners' comments along the seek bar
  friend bool operator==(const Settings&, const Settings&) = default;
};

std::string to_json(const State& state);
// A volume that is not finite is written as null, which `parse_settings`
// reads back as the default volume.
std::string to_json(const Settings& settings);

// Strict: malformed JSON, a missing required key or a wrongly typed value
// fails the whole text, with the path of the failing value in the message.
Result<State> parse_state(std::string_view text);
// Every key is optional; a null volume is the default one, and a volume
// outside 0 to 1 is clamped into that range.
Result<Settings> parse_settings(std::string_view text);

}  // namespace tolvena::persistence
