#pragma once
// Audio output. Implementations never return errors: trouble arrives at the
// sink as an `error` event. Callable from any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "tolvena/pal/sinks.hpp"
#include "tolvena/pal/track_info.hpp"

namespace tolvena {

class PlayerBackend {
 public:
  virtual ~PlayerBackend() = default;
  // Installs the receiver of all later events, replacing any earlier one.
  // Events produced while no sink is attached are dropped.
  virtual void attach(std::shared_ptr<PlayerEventSink> sink) = 0;
  // Sends `trackChanged`, then loads the URL in place of the current item and
  // plays it, from `start_ms` when above 0.
  virtual void load_and_play(TrackInfo track, std::string stream_url, std::uint64_t start_ms) = 0;
  // Sends `trackChanged`, loads the URL paused and seeks to `pos_ms` when above 0.
  virtual void prepare(TrackInfo track, std::string stream_url, std::uint64_t pos_ms) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Pause if playing, otherwise play.
  virtual void toggle() = 0;
  // Stop and unload the current item; sends `stateChanged` false.
  virtual void stop() = 0;
  // Exact seek of the current item.
  virtual void seek_ms(std::uint64_t ms) = 0;
  // Clamped to 0.0..1.0; sends `volumeChanged` with the value applied.
  virtual void set_volume(double volume) = 0;
};

}  // namespace tolvena
