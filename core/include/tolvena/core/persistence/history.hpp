#pragma once
// The tracks played lately, newest first (`history.json` in the data
// folder), and its JSON text. Each entry keeps what a list row shows, so
// the list appears without asking the service.

#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"
#include "tolvena/pal/track_info.hpp"

namespace tolvena::persistence {

struct History {
  std::vector<TrackInfo> tracks;
  friend bool operator==(const History&, const History&) = default;
};

std::string to_json(const History& history);
// Malformed JSON or a text without a "tracks" array fails; an entry that
// does not read (no id, wrong types) is left out and the rest kept.
Result<History> parse_history(std::string_view text);

}  // namespace tolvena::persistence
