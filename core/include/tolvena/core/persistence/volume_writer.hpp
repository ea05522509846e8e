#pragma once
// Keeps the volume in settings.json without writing on the caller's thread.
// A drag sends dozens of changes a second: each change only records the
// value, and a write on a worker follows a short while after the first
// change that found none pending, taking whatever is latest by then. `flush`
// writes what is pending at once (at quit); so does the destructor.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "tolvena/core/persistence/store.hpp"

namespace tolvena::persistence {

class VolumeWriter : public std::enable_shared_from_this<VolumeWriter> {
 public:
  static constexpr std::chrono::milliseconds kDelay{250};

  VolumeWriter(Store store, boost::asio::any_io_executor executor,
               std::chrono::milliseconds delay = kDelay);
  ~VolumeWriter();
  VolumeWriter(const VolumeWriter&) = delete;
  VolumeWriter& operator=(const VolumeWriter&) = delete;

  // Records `volume` for the next write; returns at once.
  void set(double volume);
  // Writes the pending volume, if any, on the calling thread.
  void flush();
  // Writes made so far.
  std::size_t writes() const { return writes_.load(); }

 private:
  Store store_;
  boost::asio::any_io_executor executor_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;  // guards the two below
  std::optional<double> pending_;
  bool scheduled_ = false;
  // Writes one at a time; the value is taken under it, so a later write
  // never loses to an earlier one.
  std::mutex write_mutex_;
  std::atomic<std::size_t> writes_{0};
};

}  // namespace tolvena::persistence
