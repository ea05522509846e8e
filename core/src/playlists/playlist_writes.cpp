/*
 * Sends playlist updates and deletes to the service one at a time per playlist id. `sending_`
 * holds an entry for each id with a write in flight, plus at most one write waiting behind it.
 * `enqueue` either parks the write there or starts a `send_all` coroutine. That coroutine sends a
 * write, takes whatever waits under the lock, reports results through each write's callback, and
 * removes the entry once nothing is left. `announce` and `listen` keep weak listeners that hear
 * about content changes.
 */
#include "tolvena/core/playlists/playlist_writes.hpp"

#include <utility>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

constexpr const char* kLog = "tolvena_core::playlists";

}  // namespace

void PlaylistWrites::update(std::uint64_t id, PlaylistContent content, Done done) {
  enqueue(id, Update{.content = std::move(content), .done = std::move(done)});
}

void PlaylistWrites::remove(std::uint64_t id, Deleted done) {
  enqueue(id, Delete{.done = std::move(done)});
}

void PlaylistWrites::enqueue(std::uint64_t id, Write write) {
  std::unique_lock lock(mutex_);
  // If no entry exists yet, nothing is being sent for this id, and the new entry claims the sender
  // role.
  auto [slot, idle] = sending_.try_emplace(id);
  if (!idle) {
    // A delete that waits stays: content given after it has nowhere to go.
    if (slot->second.waiting && std::holds_alternative<Delete>(*slot->second.waiting) &&
        std::holds_alternative<Update>(write)) {
      lock.unlock();
      // The callback runs after unlocking, so it never runs while `mutex_` is held.
      std::get<Update>(write).done(std::unexpected(Error("the playlist is being deleted")));
      return;
    }
    slot->second.waiting = std::move(write);  // what it replaces is never sent
    return;
  }
  lock.unlock();
  auto core = core_.lock();
  if (!core) return;  // shutting down: nothing is written any more
  // `shared_from_this` keeps this object alive for as long as the coroutine runs.
  core->spawn(send_all(shared_from_this(), id, std::move(write)));
}

asio::awaitable<void> PlaylistWrites::send_all(std::shared_ptr<PlaylistWrites> self,
                                               std::uint64_t id, Write first) {
  Write current = std::move(first);
  for (;;) {
    std::optional<Error> failure;
    Result<PlaylistContent> updated = std::unexpected(Error("not sent"));
    {
      // No co_await inside a conditional expression: GCC 12 destroys its
      // temporaries twice.
      Result<std::shared_ptr<SoundCloud>> api = std::unexpected(Error("shutting down"));
      // If the core is gone, the preset "shutting down" error stands as the failure.
      if (auto core = self->core_.lock()) api = co_await core->api();
      if (!api) {
        failure = std::move(api.error());
      } else if (auto* update = std::get_if<Update>(&current)) {
        auto answer = co_await (*api)->update_playlist(id, update->content);
        if (answer) {
          updated = std::move(answer->content);
        } else {
          failure = std::move(answer.error());
        }
      } else {
        auto deleted = co_await (*api)->delete_playlist(id);
        if (!deleted) failure = std::move(deleted.error());
      }
    }
    // Being signed out is expected, so it is not logged as a failure.
    if (failure && failure->kind() != ErrorKind::signed_out)
      log::get(kLog)->warn("write to playlist {} failed: {}", id, failure->chain());

    std::optional<Write> next;
    std::optional<Update> dropped;
    {
      std::lock_guard lock(self->mutex_);
      auto slot = self->sending_.find(id);
      // The entry exists because only this coroutine erases it. Taking the waiting write and
      // erasing the entry happen under one lock, so a write enqueued meanwhile is either picked up
      // here or starts its own sender.
      next = std::exchange(slot->second.waiting, std::nullopt);
      // Content waiting behind a refused write was built on what the service
      // did not take: it is not sent. A delete still is.
      if (failure && next && std::holds_alternative<Update>(*next)) {
        dropped = std::move(std::get<Update>(*next));
        next.reset();
      }
      // Once the entry is erased, the next `enqueue` for this id starts a new `send_all`.
      if (!next) self->sending_.erase(slot);
    }
    // Callbacks run outside the lock, in order: the sent write first, then any dropped one.
    if (auto* update = std::get_if<Update>(&current)) {
      update->done(failure ? Result<PlaylistContent>(std::unexpected(*failure))
                           : std::move(updated));
    } else {
      std::get<Delete>(current).done(failure ? Result<void>(std::unexpected(*failure))
                                             : Result<void>{});
    }
    // The dropped update is told about the same failure that stopped it.
    if (dropped) dropped->done(std::unexpected(*failure));
    if (!next) co_return;
    current = std::move(*next);
  }
}

void PlaylistWrites::announce(std::uint64_t id, const PlaylistContent& content) {
  std::vector<std::shared_ptr<Listener>> alive;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : listeners_) {
      // Listeners that are still alive are gathered under the lock and called after it is
      // released, so a listener may call `listen` from its callback.
      if (auto listener = weak.lock()) alive.push_back(std::move(listener));
    }
  }
  for (const auto& listener : alive) listener->on_playlist_content(id, content);
}

void PlaylistWrites::listen(std::weak_ptr<Listener> listener) {
  std::lock_guard lock(mutex_);
  // Expired listeners are pruned on each `listen`, which keeps the list from growing with dead
  // entries.
  std::erase_if(listeners_, [](const std::weak_ptr<Listener>& weak) { return weak.expired(); });
  listeners_.push_back(std::move(listener));
}

}  // namespace tolvena
