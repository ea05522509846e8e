/*
 * Runs the list of followed users. A refresh loads all followed ids and the first page of users
 * together, paging extends the list, and follow or unfollow changes the state at once and writes
 * it to the service afterwards. When that write fails, the change is undone, and the row is put
 * back where it was when it had one; a refusal notice is shown unless the user is signed out.
 * `listed_at` carries the former row between `dispatch` and `follow_task`.
 */
#include "tolvena/core/viewmodel/following.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>

namespace tolvena {
namespace {

constexpr const char* kLog = "tolvena_core::viewmodel::following";

asio::awaitable<Result<FollowingViewModel::Loaded>> load_following(std::shared_ptr<SoundCloud> sc) {
  using namespace asio::experimental::awaitable_operators;
  // Both requests run concurrently, and both results are awaited before either is checked.
  auto [ids, first] = co_await (sc->following_ids() && sc->followings_page(std::nullopt));
  // When both requests fail, the ids error is the one reported.
  if (!ids) co_return std::unexpected(std::move(ids.error()));
  if (!first) co_return std::unexpected(std::move(first.error()));
  co_return FollowingViewModel::Loaded{.ids = std::move(*ids), .first = std::move(*first)};
}

// The list with `user` first (`listed` true) or without them; nothing else moves.
UserList with_listed(const UserList& users, const UserInfo& user, bool listed, std::size_t at = 0) {
  std::vector<UserInfo> out;
  out.reserve(users.size() + 1);
  for (const auto& u : users) {
    if (u.id != user.id) out.push_back(u);
  }
  // `at` is clamped to the list's end. Following puts the user at `at`, which is 0 by default.
  if (listed) out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(at, out.size())), user);
  return UserList(std::move(out));
}

std::vector<UserInfo> users_of(SoundCloud::UserPage& page) {
  return std::move(page.users);
}

}  // namespace

void FollowingViewModel::dispatch(FollowingCmd cmd) {
  if (std::holds_alternative<following_cmd::loadMore>(cmd)) {
    load_more_of<UserInfo, SoundCloud::UserPage>(
        kLog, &FollowingState::users, &FollowingState::more,
        [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
          return sc->followings_page(std::move(next));
        },
        users_of, shared_from_this());
    return;
  }
  if (auto* f = std::get_if<following_cmd::follow>(&cmd)) {
    std::optional<std::size_t> listed_at;
    // The lambda's result becomes `changed`, so returning false leaves the state untouched.
    const bool changed = update([&](FollowingState& s) {
      const bool present =
          std::find(s.followedIds.begin(), s.followedIds.end(), f->user.id) != s.followedIds.end();
      if (present == f->desired) return false;
      const auto it = std::find_if(s.users.begin(), s.users.end(),
                                   [&](const UserInfo& u) { return u.id == f->user.id; });
      // The old row is remembered so that a failed unfollow can put the user back where they were.
      if (it != s.users.end()) listed_at = static_cast<std::size_t>(it - s.users.begin());
      s.followedIds = with_membership(s.followedIds, f->user.id, f->desired);
      s.users = with_listed(s.users, f->user, f->desired);
      return true;
    });
    if (!changed) return;  // already as asked: nothing to write
    publish();
    // The change is published before the write, so the UI shows it at once.
    core()->spawn(follow_task(shared_from_this(), std::move(*f), listed_at));
    return;
  }
  const auto epoch = begin_fetch();
  // Without an epoch, no refresh is started.
  if (!epoch) return;
  core()->spawn(fetch_task<Loaded>(
      shared_from_this(), kLog, "following refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return load_following(sc); },
      [this](FollowingState& s, Loaded&& loaded) {
        // A refresh replaces the list, the ids and the paging cursor all together.
        start_new_list(s);
        s.followedIds = IdSet(std::move(loaded.ids));
        s.users = UserList(std::move(loaded.first.users));
        s.more.next = std::move(loaded.first.next_path);
      },
      *epoch));
}

asio::awaitable<void> FollowingViewModel::follow_task(std::shared_ptr<FollowingViewModel> self,
                                                      following_cmd::follow follow,
                                                      std::optional<std::size_t> listed_at) {
  auto api = co_await self->core()->api();
  Result<void> written;
  if (!api) {
    written = std::unexpected(std::move(api.error()));
  } else {
    written = co_await (*api)->write_following(follow.user.id, follow.desired);
  }
  // On success the state already shows the change, so there is nothing more to do.
  if (written) co_return;  // the change shown stands
  const bool signed_out = written.error().kind() == ErrorKind::signed_out;
  if (!signed_out) {
    log::get(kLog)->warn("{} {} failed: {}", follow.desired ? "follow" : "unfollow", follow.user.id,
                         written.error().chain());
  }
  const std::string named = fmt::format("\"{}\"", follow.user.username);
  auto message =
      couldnt(fmt::format("{} {}", follow.desired ? "follow" : "unfollow", named), written.error());
  self->update([&](FollowingState& s) {
    // The ids go back to the opposite of `desired`, which undoes the shown change.
    s.followedIds = with_membership(s.followedIds, follow.user.id, !follow.desired);
    // Someone unfollowed before their page of the list arrived goes back
    // into the ids only.
    if (follow.desired || listed_at)
      s.users = with_listed(s.users, follow.user, !follow.desired, listed_at.value_or(0));
    // Signed out, the change is only put back: there is nobody to tell.
    if (!signed_out) s.refusal = Notice{.seq = s.refusal.seq + 1, .message = message};
  });
  self->publish();
}

}  // namespace tolvena
