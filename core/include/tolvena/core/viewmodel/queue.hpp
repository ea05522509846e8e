#pragma once
// The play queue: tracks in play order and the current position. Stepping
// forward or back skips tracks offered only with DRM, which we cannot play.
// Every command applies at once and publishes; nothing runs on the network.

#include <cstdint>
#include <optional>
#include <variant>

#include "tolvena/core/records.hpp"
#include "tolvena/core/view_model.hpp"

namespace tolvena {

struct QueueState {
  TrackList tracks;
  std::optional<std::uint32_t> currentIndex;  // always below tracks.size() when present
  friend bool operator==(const QueueState&, const QueueState&) = default;
};

namespace queue_cmd {
// Replace the queue; the start index is clamped to the last track.
struct replace {
  TrackList tracks;
  std::uint32_t startIndex = 0;
};
// Add tracks at the end; the current index stays as it is.
struct append {
  TrackList tracks;
};
struct jumpTo {
  std::uint32_t index = 0;
};
struct next {};
struct prev {};
struct clear {};
}  // namespace queue_cmd

using QueueCmd = std::variant<queue_cmd::replace, queue_cmd::append, queue_cmd::jumpTo,
                              queue_cmd::next, queue_cmd::prev, queue_cmd::clear>;

using QueueObserver = Observer<QueueState>;

class QueueViewModel : public ViewModelBase<QueueState> {
 public:
  explicit QueueViewModel(std::shared_ptr<Core> core);

  void dispatch(QueueCmd cmd);
  // Copy of the current track.
  std::optional<TrackInfo> current() const;
  // Where `next` and `prev` would move, without moving.
  std::optional<std::uint32_t> next_playable_index() const;
  std::optional<std::uint32_t> prev_playable_index() const;
};

}  // namespace tolvena
