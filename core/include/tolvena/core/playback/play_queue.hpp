#pragma once
// The play queue as a value: the tracks a person lined up, the current one,
// shuffle and repeat, edits, and the tracks autoplay added at the end. Pure
// and single-threaded; `PlaybackSession` holds one under its lock.
//
// Every track the queue took since it was made is an entry, named by its key
// (its index in `entries`), so a track queued twice is two entries and an
// edit names exactly one. The play order is a list of keys: a shuffle
// permutes integers and never copies a track.

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "tolvena/core/list_types.hpp"
#include "tolvena/shared.hpp"

namespace tolvena {

enum class Repeat : std::uint8_t {
  off,  // the queue ends
  all,  // the queue starts again from its first track
  one,  // the track starts again at its end; Next still moves on
};

using EntryKeys = Shared<std::vector<std::uint32_t>>;

// What the queue screen and the transport read.
struct QueueView {
  TrackList entries;  // by entry key; only ever grows until the queue is replaced
  EntryKeys order;    // the play order, as entry keys
  std::optional<std::uint32_t> current;  // a position in `order`
  std::uint32_t autoplayFrom = 0;        // positions from here were added by autoplay
  friend bool operator==(const QueueView&, const QueueView&) = default;
};

// Where a position of the queue belongs, for the queue screen's headings.
enum class QueueSection : std::uint8_t { earlier, nowPlaying, nextUp, autoplay };
QueueSection section_of(const QueueView& view, std::uint32_t position);

class PlayQueue {
 public:
  const QueueView& view() const { return view_; }
  bool shuffled() const { return shuffled_; }
  Repeat repeat() const { return repeat_; }
  std::optional<TrackInfo> current_track() const;
  std::optional<std::uint32_t> current_key() const;
  std::size_t size() const { return view_.order.size(); }

  // A new queue of `tracks`, `start` current (clamped). Shuffled when
  // shuffle is on: the start first, the rest in a random order.
  void replace(TrackList tracks, std::uint32_t start, std::mt19937_64& random);
  // Puts tracks right after the current one (at the front without one), in
  // the play order and, when shuffled, in the order shuffle off returns to.
  void play_next(std::span<const TrackInfo> tracks);
  // Puts tracks after the last one the person queued, before autoplay's.
  void add(std::span<const TrackInfo> tracks);
  // Tracks autoplay found, at the very end.
  void add_autoplay(std::span<const TrackInfo> tracks);
  // Takes one entry out; not the current one. False when nothing changed.
  bool remove(std::uint32_t key);
  // Moves one entry to `position` in the play order; a move across the
  // start of autoplay's tracks makes it one of them, or one of the person's.
  bool move(std::uint32_t key, std::uint32_t position);
  // Makes the entry at `position` current.
  bool jump(std::uint32_t position);
  // Keeps only the current track. The queue before it can come back with
  // `undo_clear` until the next edit or a change of the current track.
  void clear();
  bool can_undo_clear() const;
  bool undo_clear();

  // Shuffle on: the current track first, the other tracks the person lined
  // up in a uniform random order after it, autoplay's as they were. Off:
  // the order before, around the current track, with what was put next
  // since still next.
  void set_shuffle(bool on, std::mt19937_64& random);
  void set_repeat(Repeat repeat) { repeat_ = repeat; }

  // Where the queue goes next. `at_end` is the current track ending by
  // itself (repeat one stays on it); otherwise it is the person's Next.
  // Repeat all wraps. Skips what cannot play; nothing at the end.
  std::optional<std::uint32_t> next_position(bool at_end) const;
  std::optional<std::uint32_t> previous_position() const;

  // True for a track id anywhere in the queue (autoplay adds none twice).
  bool holds(std::uint64_t track_id) const;

  // The state kept between runs, and the queue made from it again.
  struct Saved {
    std::vector<TrackInfo> entries;         // in play order
    std::vector<std::uint32_t> unshuffled;  // positions of `entries`, when shuffled
    std::optional<std::uint32_t> current;   // a position in `entries`
    std::uint32_t autoplayFrom = 0;
    bool shuffled = false;
    Repeat repeat = Repeat::off;
  };
  static PlayQueue restore(Saved saved);
  // The order shuffle off returns to, as positions in the play order.
  std::vector<std::uint32_t> unshuffled_positions() const;

 private:
  void forget_undo() { undo_.reset(); }
  std::uint32_t append_entries(std::span<const TrackInfo> tracks);
  // Positions from `from` in the play order, searched forward or back.
  std::optional<std::uint32_t> playable_from(std::int64_t from, int step) const;

  QueueView view_;
  // The order shuffle off returns to (entry keys), kept while shuffled.
  std::vector<std::uint32_t> unshuffled_;
  bool shuffled_ = false;
  Repeat repeat_ = Repeat::off;
  struct Undo {
    QueueView view;
    std::vector<std::uint32_t> unshuffled;
    std::uint32_t current_key = 0;
  };
  std::optional<Undo> undo_;
};

}  // namespace tolvena
