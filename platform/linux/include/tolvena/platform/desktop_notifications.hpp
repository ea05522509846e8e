#pragma once
// Notifications through `org.freedesktop.Notifications` on the session bus when
// a notification server is running; otherwise one debug log line each. A
// track's notification replaces the one this object showed before.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tolvena/pal/notifications.hpp"

namespace tolvena::platform {

class DesktopNotifications : public Notifications {
 public:
  static constexpr const char* kServerName = "org.freedesktop.Notifications";

  void show(const std::string& title, const std::string& body,
            const std::optional<std::string>& icon) override;
  void show_track(const TrackInfo& track,
                  const std::optional<std::filesystem::path>& artwork) override;

 private:
  std::mutex mutex_;
  std::uint32_t last_track_id_ = 0;  // the server's id of the track notification shown last
};

}  // namespace tolvena::platform
