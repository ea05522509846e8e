#pragma once
// The desktop's D-Bus services (screen saver, logind, notifications) answer in
// their own time. These wrappers make the calls on one shared thread, in the order they were asked,
// so whoever calls (the window's thread) never waits on the bus.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "glib/loop_thread.hpp"
#include "tolvena/pal/idle_inhibitor.hpp"
#include "tolvena/pal/notifications.hpp"

namespace tolvena::platform {

// The thread the desktop's calls run on: made on first use, ended with its
// last user.
std::shared_ptr<glib::LoopThread> desktop_calls_thread();

// Calls `T` on `thread` in order. Going away waits for the calls already
// asked for, then lets go of `T` on that thread (at exit).
template <class T>
class QueuedCalls {
 public:
  QueuedCalls(std::shared_ptr<T> inner, std::shared_ptr<glib::LoopThread> thread)
      : inner_(std::move(inner)), thread_(std::move(thread)) {}
  ~QueuedCalls() {
    thread_->run_sync([inner = std::move(inner_)]() mutable { inner.reset(); });
  }
  QueuedCalls(const QueuedCalls&) = delete;
  QueuedCalls& operator=(const QueuedCalls&) = delete;

 protected:
  void post(std::function<void(T&)> call) {
    thread_->post([inner = inner_, call = std::move(call)] { call(*inner); });
  }

 private:
  std::shared_ptr<T> inner_;
  std::shared_ptr<glib::LoopThread> thread_;
};

class QueuedIdleInhibitor final : public IdleInhibitor, QueuedCalls<IdleInhibitor> {
 public:
  using QueuedCalls::QueuedCalls;
  void set_inhibited(bool inhibited) override {
    post([inhibited](IdleInhibitor& inner) { inner.set_inhibited(inhibited); });
  }
};

class QueuedNotifications final : public Notifications, QueuedCalls<Notifications> {
 public:
  using QueuedCalls::QueuedCalls;
  void show(const std::string& title, const std::string& body,
            const std::optional<std::string>& icon) override {
    post([=](Notifications& inner) { inner.show(title, body, icon); });
  }
  void show_track(const TrackInfo& track,
                  const std::optional<std::filesystem::path>& artwork) override {
    post([track, artwork](Notifications& inner) { inner.show_track(track, artwork); });
  }
};

}  // namespace tolvena::platform
