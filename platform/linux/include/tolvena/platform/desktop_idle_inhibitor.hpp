#pragma once
// Idle inhibition on the Linux desktop: the session's
// `org.freedesktop.ScreenSaver` when it is there (GNOME, KDE, most desktops),
// otherwise systemd-logind's `Inhibit` on the system bus, whichever is
// present; without either it only logs once. The reason shown is
// "Playing music". Calls block on D-Bus for at most a couple of seconds.

#include <memory>
#include <mutex>

#include "tolvena/pal/idle_inhibitor.hpp"

namespace tolvena::platform {

class DesktopIdleInhibitor : public IdleInhibitor {
 public:
  static constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
  static constexpr const char* kLoginName = "org.freedesktop.login1";
  static constexpr const char* kReason = "Playing music";

  DesktopIdleInhibitor();
  ~DesktopIdleInhibitor() override;  // gives back what it holds
  DesktopIdleInhibitor(const DesktopIdleInhibitor&) = delete;
  DesktopIdleInhibitor& operator=(const DesktopIdleInhibitor&) = delete;

  void set_inhibited(bool inhibited) override;

 private:
  struct Held;
  std::mutex mutex_;
  std::unique_ptr<Held> held_;
  bool warned_ = false;
};

}  // namespace tolvena::platform
