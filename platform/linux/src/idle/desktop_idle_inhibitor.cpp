#include "tolvena/platform/desktop_idle_inhibitor.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <variant>

#include "glib/glib_types.hpp"
#include "tolvena/app_id.hpp"
#include "tolvena/log.hpp"

namespace tolvena::platform {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::idle";
constexpr gint kCallTimeoutMs = 2000;

// `bus` when `name` has an owner on it; asks without starting anything.
bool has_owner(GDBusConnection* bus, const char* name) {
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, nullptr));
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

// The screen saver's cookie, with the bus connection it belongs to: the
// inhibition is tied to this connection's name.
struct ScreenSaverCookie {
  glib::ConnectionPtr bus;
  guint32 cookie = 0;
};

// logind's inhibitor lock: held while the descriptor is open.
struct LoginLock {
  int fd = -1;
};

}  // namespace

struct DesktopIdleInhibitor::Held {
  std::variant<ScreenSaverCookie, LoginLock> how;
};

namespace {

std::optional<ScreenSaverCookie> inhibit_screen_saver() {
  glib::ConnectionPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus || !has_owner(bus.get(), DesktopIdleInhibitor::kScreenSaverName)) return std::nullopt;
  glib::ErrorPtr error;
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), DesktopIdleInhibitor::kScreenSaverName, "/org/freedesktop/ScreenSaver",
      DesktopIdleInhibitor::kScreenSaverName, "Inhibit",
      g_variant_new("(ss)", kAppDisplayName, DesktopIdleInhibitor::kReason), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, error.out()));
  if (!reply) {
    log::get(kTarget)->warn("screen saver inhibition refused: {}", glib::message_of(error));
    return std::nullopt;
  }
  ScreenSaverCookie held{std::move(bus), 0};
  g_variant_get(reply.get(), "(u)", &held.cookie);
  return held;
}

std::optional<LoginLock> inhibit_login() {
  glib::ConnectionPtr bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
  if (!bus || !has_owner(bus.get(), DesktopIdleInhibitor::kLoginName)) return std::nullopt;
  glib::ErrorPtr error;
  GUnixFDList* fds = nullptr;
  glib::VariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
      bus.get(), DesktopIdleInhibitor::kLoginName, "/org/freedesktop/login1",
      "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "idle", kAppDisplayName, DesktopIdleInhibitor::kReason, "block"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &fds,
      nullptr, error.out()));
  if (!reply || fds == nullptr) {
    if (fds != nullptr) g_object_unref(fds);
    log::get(kTarget)->warn("logind idle inhibition refused: {}", glib::message_of(error));
    return std::nullopt;
  }
  gint32 index = -1;
  g_variant_get(reply.get(), "(h)", &index);
  const int fd = g_unix_fd_list_get(fds, index, nullptr);  // a duplicate we own
  g_object_unref(fds);
  if (fd < 0) return std::nullopt;
  return LoginLock{fd};
}

void release(ScreenSaverCookie& held) {
  glib::ErrorPtr error;
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      held.bus.get(), DesktopIdleInhibitor::kScreenSaverName, "/org/freedesktop/ScreenSaver",
      DesktopIdleInhibitor::kScreenSaverName, "UnInhibit", g_variant_new("(u)", held.cookie),
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, error.out()));
  // The screen saver also lets go when our connection closes.
  if (!reply) log::get(kTarget)->debug("UnInhibit failed: {}", glib::message_of(error));
}

void release(LoginLock& held) {
  if (held.fd >= 0) ::close(held.fd);
}

}  // namespace

DesktopIdleInhibitor::DesktopIdleInhibitor() = default;

DesktopIdleInhibitor::~DesktopIdleInhibitor() {
  set_inhibited(false);
}

void DesktopIdleInhibitor::set_inhibited(bool inhibited) {
  std::lock_guard lock(mutex_);
  if (inhibited == static_cast<bool>(held_)) return;
  auto logger = log::get(kTarget);
  if (!inhibited) {
    std::visit([](auto& how) { release(how); }, held_->how);
    held_.reset();
    logger->debug("idle inhibition released");
    return;
  }
  if (auto cookie = inhibit_screen_saver()) {
    held_ = std::make_unique<Held>(Held{std::move(*cookie)});
    logger->debug("idle inhibited through the screen saver");
  } else if (auto fd = inhibit_login()) {
    held_ = std::make_unique<Held>(Held{*fd});
    logger->debug("idle inhibited through logind");
  } else if (!std::exchange(warned_, true)) {
    logger->info("no screen saver or logind on the buses: the desktop may go idle while playing");
  }
}

}  // namespace tolvena::platform
