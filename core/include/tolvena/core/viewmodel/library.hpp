#pragma once
// The playlists of the signed-in user's library, system and user apart, and
// the tracks of one playlist.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

struct LibraryState {
  Shared<std::vector<SystemPlaylistInfo>> system;
  Shared<std::vector<UserPlaylistInfo>> user;
  bool loading = false;
  std::optional<std::string> error;
  friend bool operator==(const LibraryState&, const LibraryState&) = default;
};

namespace library_cmd {
struct refresh {};
}  // namespace library_cmd
using LibraryCmd = std::variant<library_cmd::refresh>;
using LibraryObserver = Observer<LibraryState>;

class LibraryViewModel : public FetchingViewModel<LibraryState>,
                         public std::enable_shared_from_this<LibraryViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(LibraryCmd cmd);
};

struct PlaylistState {
  TrackList tracks;
  bool loading = false;
  std::optional<std::string> error;
  friend bool operator==(const PlaylistState&, const PlaylistState&) = default;
};

namespace playlist_cmd {
struct refresh {};
}  // namespace playlist_cmd
using PlaylistCmd = std::variant<playlist_cmd::refresh>;
using PlaylistObserver = Observer<PlaylistState>;

class PlaylistViewModel : public FetchingViewModel<PlaylistState>,
                          public std::enable_shared_from_this<PlaylistViewModel> {
 public:
  PlaylistViewModel(std::shared_ptr<Core> core, PlaylistKey key)
      : FetchingViewModel(std::move(core)), key_(std::move(key)) {}
  void dispatch(PlaylistCmd cmd);
  PlaylistKey key() const { return key_; }

 private:
  const PlaylistKey key_;
};

}  // namespace tolvena
