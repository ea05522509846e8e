#pragma once
// User notifications. The one `make_notifications` gives returns at once; its
// D-Bus calls follow in order on a thread of the platform's.

#include <filesystem>
#include <optional>
#include <string>

#include "tolvena/pal/track_info.hpp"

namespace tolvena {

class Notifications {
 public:
  virtual ~Notifications() = default;
  virtual void show(const std::string& title, const std::string& body,
                    const std::optional<std::string>& icon) = 0;
  // The track that just started: its title, artist and `artwork` (a local
  // image file, if any), in place of the track this object showed before
  // (they never stack).
  virtual void show_track(const TrackInfo& track,
                          const std::optional<std::filesystem::path>& artwork) = 0;
};

}  // namespace tolvena
