#pragma once
// What a list model compares when a new list arrives: each row's track id and
// a digest of everything the row shows. Made on the thread that publishes
// the list, so that the main thread compares integers, not strings.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tolvena/core/list_types.hpp"

namespace tolvena::app {

struct RowKeys {
  std::vector<std::uint64_t> ids;
  std::vector<std::uint64_t> digests;
};
using SharedRowKeys = Shared<RowKeys>;

SharedRowKeys row_keys(const TrackList& tracks);

// Row keys with a memory of the last list: most deliveries carry the same
// shared list as the one before (a loading flag or an index changed), and
// those cost nothing. Any thread.
class RowKeysCache {
 public:
  SharedRowKeys operator()(const TrackList& tracks);

 private:
  std::mutex mutex_;
  TrackList last_;
  SharedRowKeys last_keys_;
};
// A digest of what a row shows; equal tracks have equal digests.
std::uint64_t row_digest(const TrackInfo& track);

}  // namespace tolvena::app
