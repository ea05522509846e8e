#pragma once
// Which new playlists the window opens: those made with "New Playlist…" in
// the sidebar or the menu, not those made to hold a track from a row's
// menu (the person stays where they were). The library says which playlist
// the service made, not which request it answered, so the titles asked for
// tell them apart; a title whose pending row went without a playlist (the
// service refused) is forgotten.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvena/core/viewmodel/library.hpp"

namespace tolvena::app {

class PlaylistOpener {
 public:
  // A playlist of this title was asked for; `open` once it is made.
  void asked(std::string title, bool open);
  // The id of a playlist to open now that `s` is the library, once per
  // playlist made.
  std::optional<std::uint64_t> stored(const LibraryState& s);

 private:
  struct Ask {
    std::string title;
    bool open = false;
    bool shown = false;  // its pending row has been in the library
  };
  std::vector<Ask> asks_;  // oldest first
  std::uint64_t created_seen_ = 0;
  std::vector<std::uint64_t> made_;  // made, but not listed yet
};

}  // namespace tolvena::app
