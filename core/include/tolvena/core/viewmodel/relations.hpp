#pragma once
// The signed-in user's likes and reposts. Every track row reads the two id
// sets; a toggle changes the set at once, writes in the background, and is
// undone when the write fails, with a refusal that names the track (or
// silently when nobody is signed in).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

// An id list used as a set; its order carries no meaning.
using IdSet = Shared<std::vector<std::uint64_t>>;

// Puts `id` in the set (`member` true) or takes it out; never duplicates.
// The other ids keep their order, and a set that already has the asked
// membership comes back as the very same shared set.
IdSet with_membership(const IdSet& ids, std::uint64_t id, bool member);

struct LikesState {
  TrackList tracks;  // changed only by a refresh
  IdSet likedIds;
  bool loading = false;
  std::optional<std::string> error;  // the last refresh's failure
  Notice refusal;
  friend bool operator==(const LikesState&, const LikesState&) = default;
};

struct RepostsState {
  IdSet ids;
  bool loading = false;
  std::optional<std::string> error;  // the last refresh's failure
  Notice refusal;
  friend bool operator==(const RepostsState&, const RepostsState&) = default;
};

namespace relation_cmd {
struct refresh {};
struct toggle {
  std::uint64_t trackId = 0;
  bool desired = false;
  std::string title;  // named if the service refuses the change
};
}  // namespace relation_cmd
using LikesCmd = std::variant<relation_cmd::refresh, relation_cmd::toggle>;
using RepostsCmd = std::variant<relation_cmd::refresh, relation_cmd::toggle>;
using LikesObserver = Observer<LikesState>;
using RepostsObserver = Observer<RepostsState>;

class LikesViewModel : public FetchingViewModel<LikesState>,
                       public std::enable_shared_from_this<LikesViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(LikesCmd cmd);
};

class RepostsViewModel : public FetchingViewModel<RepostsState>,
                         public std::enable_shared_from_this<RepostsViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(RepostsCmd cmd);
};

}  // namespace tolvena
