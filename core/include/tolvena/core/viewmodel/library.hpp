#pragma once
// The playlists of the signed-in user's library, system and user apart, and
// the tracks of one playlist. The person's own playlists can be made,
// edited and deleted: every change shows at once and is written in the
// background (see `PlaylistWrites`); a refused write puts back what the
// service holds, with one line that says why.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/playlists/playlist_edits.hpp"
#include "tolvena/core/playlists/playlist_writes.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

// A playlist asked for with "New Playlist…" that the service has not
// confirmed yet; `seq` tells two of the same title apart.
struct PendingPlaylist {
  std::uint64_t seq = 0;
  std::string title;
  bool isPublic = true;
  friend bool operator==(const PendingPlaylist&, const PendingPlaylist&) = default;
};

// A playlist the service has just made for this person.
struct CreatedPlaylist {
  std::uint64_t seq = 0;  // grows by one with each one made
  std::uint64_t id = 0;
  friend bool operator==(const CreatedPlaylist&, const CreatedPlaylist&) = default;
};

struct LibraryState {
  Shared<std::vector<SystemPlaylistInfo>> system;
  Shared<std::vector<UserPlaylistInfo>> user;
  Shared<std::vector<PendingPlaylist>> creating;  // shown above `user`
  // The signed-in person's id: their own playlists are those with it as
  // `ownerId`. Nothing until the library has loaded.
  std::optional<std::uint64_t> ownId;
  CreatedPlaylist created;
  bool loading = false;
  std::optional<std::string> error;  // the last refresh's failure
  Notice refusal;                    // a create or delete the service refused
  friend bool operator==(const LibraryState&, const LibraryState&) = default;
};

namespace library_cmd {
struct refresh {};
// Makes a playlist holding `tracks` (none for an empty one).
struct create {
  std::string title;
  bool isPublic = true;
  std::vector<TrackInfo> tracks;
};
// Deletes one of the person's own playlists; it leaves the list at once.
struct deletePlaylist {
  std::uint64_t id = 0;
};
}  // namespace library_cmd
using LibraryCmd =
    std::variant<library_cmd::refresh, library_cmd::create, library_cmd::deletePlaylist>;
using LibraryObserver = Observer<LibraryState>;

class LibraryViewModel : public FetchingViewModel<LibraryState>,
                         public PlaylistWrites::Listener,
                         public std::enable_shared_from_this<LibraryViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(LibraryCmd cmd);

  // A playlist's title, sharing and length changed (or were put back).
  void on_playlist_content(std::uint64_t id, const PlaylistContent& content) override;

 private:
  void create(library_cmd::create cmd);
  static asio::awaitable<void> create_task(std::shared_ptr<LibraryViewModel> self,
                                           std::uint64_t seq, PlaylistContent content);
  void delete_playlist(std::uint64_t id);

  // Guarded by the state lock.
  std::uint64_t pending_seq_ = 0;
  std::unordered_set<std::uint64_t> deleting_;
};

using edits::IfListed;

// Tracks that were about to be added but are in the playlist already: the
// shell asks, and sends `add` again with `addAgain` or `skip`.
struct DuplicateQuestion {
  std::uint64_t seq = 0;  // grows by one with each question
  TrackList tracks;       // everything that was to be added
  TrackList listed;       // those of them already in the playlist
  std::string message;    // "“Song” is already in “Mix”."
  friend bool operator==(const DuplicateQuestion&, const DuplicateQuestion&) = default;
};

struct PlaylistState {
  TrackList tracks;  // those of `content` that could be read, in its order
  bool loading = false;
  std::optional<std::string> error;  // the last load's failure
  // Of a user playlist, once loaded: what its owner edits.
  std::optional<PlaylistContent> content;
  std::uint64_t ownerId = 0;
  // True for the signed-in person's own playlist: only then are edits taken.
  bool editable = false;
  bool saving = false;  // a write is on its way
  Notice refusal;       // an edit refused here or by the service
  Notice added;         // "Added “Song” to “Mix”."
  DuplicateQuestion question;
  friend bool operator==(const PlaylistState&, const PlaylistState&) = default;
};

namespace playlist_cmd {
struct refresh {};
// Appends tracks; loads the playlist first when it has not been.
struct add {
  std::vector<TrackInfo> tracks;
  IfListed ifListed = IfListed::ask;
};
// Rows are indexes into `tracks`; `trackId` is the row's track, so that an
// edit aimed at a list that changed meanwhile is dropped, not misapplied.
struct remove {
  std::size_t row = 0;
  std::uint64_t trackId = 0;
};
// Moves the row to `to`, its index once moved.
struct move {
  std::size_t from = 0;
  std::size_t to = 0;
  std::uint64_t trackId = 0;
};
struct rename {
  std::string title;
};
struct setPublic {
  bool isPublic = true;
};
}  // namespace playlist_cmd
using PlaylistCmd = std::variant<playlist_cmd::refresh, playlist_cmd::add, playlist_cmd::remove,
                                 playlist_cmd::move, playlist_cmd::rename, playlist_cmd::setPublic>;
using PlaylistObserver = Observer<PlaylistState>;

class PlaylistViewModel : public FetchingViewModel<PlaylistState>,
                          public std::enable_shared_from_this<PlaylistViewModel> {
 public:
  PlaylistViewModel(std::shared_ptr<Core> core, PlaylistKey key)
      : FetchingViewModel(std::move(core)), key_(std::move(key)) {}
  void dispatch(PlaylistCmd cmd);
  PlaylistKey key() const { return key_; }

 private:
  void forgotten() override;
  void refresh();
  static asio::awaitable<void> load_task(std::shared_ptr<PlaylistViewModel> self, std::uint64_t id,
                                         std::optional<std::string> secret, std::uint64_t epoch);
  // Adds what waited for the first load, or says why it can't.
  void after_load();
  void add(playlist_cmd::add cmd);
  // Applies `change` to the content shown, publishes, and writes it.
  // `change` returns a refusal to leave everything as it is.
  using Edit = std::function<std::optional<std::string>(PlaylistState&, PlaylistContent&)>;
  void edit(const Edit& change);
  // `epoch`: the `forget` the edit was made under; a write that ends after
  // one changes nothing shown.
  void written(std::uint64_t epoch, std::uint64_t generation, Result<PlaylistContent> result);
  void show_content(PlaylistState& s, PlaylistContent content);

  const PlaylistKey key_;
  // Guarded by the state lock: every track seen, to show ids put back by a
  // refused write; what the service holds; adds waiting for the first load;
  // edits sent so far and the last one rolled back.
  std::unordered_map<std::uint64_t, TrackInfo> known_;
  std::optional<PlaylistContent> acknowledged_;
  std::vector<playlist_cmd::add> waiting_;
  std::uint64_t edits_ = 0;
  std::uint64_t rolled_back_ = 0;
  // Held from an edit to its hand-over, so that writes go out in the order
  // of their edits.
  std::mutex send_mutex_;
};

}  // namespace tolvena
