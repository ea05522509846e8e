#pragma once
// The writes to the person's own playlists, one playlist at a time: each
// playlist's writes go out in order, one after another, and content given
// while one is on its way waits, each new one replacing the last, so that
// the next write carries every change made meanwhile. Listeners (the
// library) hear of every content shown, to keep titles and counts in step.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "tolvena/core/list_types.hpp"
#include "tolvena/error.hpp"

namespace tolvena {

class Core;

class PlaylistWrites : public std::enable_shared_from_this<PlaylistWrites> {
 public:
  // Writes through `core`'s service client, on its workers.
  explicit PlaylistWrites(std::weak_ptr<Core> core) : core_(std::move(core)) {}

  // Told on the thread that gave or settled the content; must not call back
  // into `PlaylistWrites`.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void on_playlist_content(std::uint64_t id, const PlaylistContent& content) = 0;
  };

  // Writes `content` as the whole of playlist `id`. `done` hears what the
  // service then holds, or why it refused. A `done` whose content was
  // replaced before it was sent hears nothing; when a write fails, the
  // content waiting behind it is not sent and its `done` hears the same
  // failure.
  using Done = std::function<void(Result<PlaylistContent>)>;
  void update(std::uint64_t id, PlaylistContent content, Done done);
  // Deletes playlist `id` once the write under way is done; content waiting
  // for it is dropped unheard, and content given after it fails.
  using Deleted = std::function<void(Result<void>)>;
  void remove(std::uint64_t id, Deleted done);

  // Tells the listeners that `content` is what playlist `id` shows now.
  void announce(std::uint64_t id, const PlaylistContent& content);
  void listen(std::weak_ptr<Listener> listener);

 private:
  struct Update {
    PlaylistContent content;
    Done done;
  };
  struct Delete {
    Deleted done;
  };
  using Write = std::variant<Update, Delete>;
  struct Slot {
    std::optional<Write> waiting;  // replaced by each newer one
  };

  void enqueue(std::uint64_t id, Write write);
  static boost::asio::awaitable<void> send_all(std::shared_ptr<PlaylistWrites> self,
                                               std::uint64_t id, Write first);

  const std::weak_ptr<Core> core_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Slot> sending_;  // a playlist has a slot while it writes
  std::vector<std::weak_ptr<Listener>> listeners_;
};

}  // namespace tolvena
