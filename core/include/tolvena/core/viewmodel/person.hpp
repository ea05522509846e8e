#pragma once
// A person's page: their profile and three lists that grow as they are
// scrolled (their tracks, playlists and reposted tracks). One view model per
// person shown, made for that person's id.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

struct PersonState {
  std::optional<UserInfo> user;  // nothing until the first load succeeds
  TrackList tracks;
  MorePages moreTracks;
  PlaylistList playlists;
  MorePages morePlaylists;
  TrackList reposts;
  MorePages moreReposts;
  bool loading = false;
  // The profile's failure; a list whose first page failed says so in its `more`.
  std::optional<std::string> error;
  friend bool operator==(const PersonState&, const PersonState&) = default;
};

enum class PersonList { tracks, playlists, reposts };

namespace person_cmd {
// The profile and the first page of each list, all at once.
struct refresh {};
// The next page of one list.
struct loadMore {
  PersonList list = PersonList::tracks;
};
}  // namespace person_cmd
using PersonCmd = std::variant<person_cmd::refresh, person_cmd::loadMore>;
using PersonObserver = Observer<PersonState>;

class PersonViewModel : public FetchingViewModel<PersonState>,
                        public std::enable_shared_from_this<PersonViewModel> {
 public:
  PersonViewModel(std::shared_ptr<Core> core, std::uint64_t user_id)
      : FetchingViewModel(std::move(core)), user_id_(user_id) {}
  void dispatch(PersonCmd cmd);
  std::uint64_t user_id() const { return user_id_; }

  // What one refresh brings: the profile, and each list's first page or why
  // it failed.
  struct Loaded {
    UserInfo user;
    Result<SoundCloud::TrackPage> tracks;
    Result<SoundCloud::PlaylistPage> playlists;
    Result<SoundCloud::TrackPage> reposts;
  };

 private:
  const std::uint64_t user_id_;
};

}  // namespace tolvena
