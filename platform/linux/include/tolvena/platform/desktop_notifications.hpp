#pragma once
// Notifications through `org.freedesktop.Notifications` on the session bus when
// a notification server is running; otherwise one debug log line each.

#include <optional>
#include <string>

#include "tolvena/pal/notifications.hpp"

namespace tolvena::platform {

class DesktopNotifications : public Notifications {
 public:
  static constexpr const char* kServerName = "org.freedesktop.Notifications";

  void show(const std::string& title, const std::string& body,
            const std::optional<std::string>& icon) override;
};

}  // namespace tolvena::platform
