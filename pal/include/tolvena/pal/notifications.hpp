#pragma once
// User notifications.

#include <optional>
#include <string>

namespace tolvena {

class Notifications {
 public:
  virtual ~Notifications() = default;
  virtual void show(const std::string& title, const std::string& body,
                    const std::optional<std::string>& icon) = 0;
};

}  // namespace tolvena
