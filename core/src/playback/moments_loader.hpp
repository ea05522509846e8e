#pragma once
// Loads tracks' moments (waveform and timed comments) for the playback
// session: the current track's when it starts, the next one's ahead of time
// with its stream. The last few tracks' are kept in memory, so a track
// played again or gone back to shows its moments at once.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tolvena/core/api/service_types.hpp"
#include "tolvena/core/playback/track_moments.hpp"

namespace tolvena {

class Core;
class WaveformStore;

class MomentsLoader : public std::enable_shared_from_this<MomentsLoader> {
 public:
  // Tracks whose moments are kept: the current, the next, and a few before.
  static constexpr std::size_t kKept = 4;
  // Told of each step of a load (the waveform, then the comments), on a
  // worker, with no lock of the loader held.
  using Delivery = std::function<void(const TrackMoments&)>;

  MomentsLoader(std::shared_ptr<Core> core, std::shared_ptr<WaveformStore> waveforms,
                Delivery deliver);

  // Starts loading `track`'s moments unless they are kept or on their way. A
  // load that met a failure that may pass (no network, a timeout, a server
  // error) is tried again.
  void load(const Track& track);
  // What is known of a track's moments so far; nothing when none are kept.
  std::optional<TrackMoments> known(std::uint64_t track_id) const;

 private:
  static boost::asio::awaitable<void> load_task(std::shared_ptr<MomentsLoader> self,
                                                std::uint64_t track_id, std::string waveform_url,
                                                std::uint64_t duration_ms);
  // Stores a step's result and returns the whole so far; nothing when the
  // track has been let go meanwhile.
  std::optional<TrackMoments> store(std::uint64_t track_id,
                                    const std::function<void(TrackMoments&)>& change);
  // Marks a track's load as ended, to be tried again when `again`.
  void finish(std::uint64_t track_id, bool again);

  struct Entry {
    TrackMoments moments;
    bool loading = true;
    bool try_again = false;
  };

  std::shared_ptr<Core> core_;
  std::shared_ptr<WaveformStore> waveforms_;
  Delivery deliver_;
  mutable std::mutex mutex_;  // guards kept_
  std::deque<Entry> kept_;    // the most recently asked for first
};

}  // namespace tolvena
