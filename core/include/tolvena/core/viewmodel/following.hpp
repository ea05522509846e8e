#pragma once
// The people the signed-in person follows: the list the Following screen
// pages through, and the ids every person's page reads its Follow button
// from. Following or unfollowing shows at once, is written in the
// background, and is put back with a refusal naming the person when the
// service refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"
#include "tolvena/core/viewmodel/relations.hpp"

namespace tolvena {

struct FollowingState {
  UserList users;  // the latest followed first
  MorePages more;
  IdSet followedIds;  // everyone followed, also those not listed yet
  bool loading = false;
  std::optional<std::string> error;  // the last refresh's failure
  Notice refusal;
  friend bool operator==(const FollowingState&, const FollowingState&) = default;
};

namespace following_cmd {
struct refresh {};
struct loadMore {};
struct follow {
  UserInfo user;  // listed first when followed; named if the service refuses
  bool desired = true;
};
}  // namespace following_cmd
using FollowingCmd =
    std::variant<following_cmd::refresh, following_cmd::loadMore, following_cmd::follow>;
using FollowingObserver = Observer<FollowingState>;

class FollowingViewModel : public FetchingViewModel<FollowingState>,
                           public std::enable_shared_from_this<FollowingViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(FollowingCmd cmd);

  struct Loaded {
    std::vector<std::uint64_t> ids;
    SoundCloud::UserPage first;
  };

 private:
  // `listed_at`: where an unfollowed person stood in the list, to put them
  // back there.
  static asio::awaitable<void> follow_task(std::shared_ptr<FollowingViewModel> self,
                                           following_cmd::follow follow,
                                           std::optional<std::size_t> listed_at);
};

}  // namespace tolvena
