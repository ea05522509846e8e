#include "tolvena/platform/desktop_notifications.hpp"

#include <filesystem>

#include "glib/glib_types.hpp"
#include "tolvena/app_id.hpp"
#include "tolvena/log.hpp"

namespace tolvena::platform {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::notifications";
constexpr gint kCallTimeoutMs = 2000;

// The session bus when a notification server is on it. Asks without starting
// one: a server that is not running is not wanted.
glib::ConnectionPtr server_bus() {
  glib::ConnectionPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return {};
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", DesktopNotifications::kServerName),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &owned);
  return owned ? std::move(bus) : glib::ConnectionPtr{};
}

}  // namespace

void DesktopNotifications::show(const std::string& title, const std::string& body,
                                const std::optional<std::string>& icon) {
  auto logger = log::get(kTarget);
  auto bus = server_bus();
  if (!bus) {
    logger->debug("(stub notification) {}: {}", title, body);
    return;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  glib::ErrorPtr error;
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), kServerName, "/org/freedesktop/Notifications", kServerName, "Notify",
      g_variant_new("(susssasa{sv}i)", kAppName, 0U, icon.value_or("").c_str(), title.c_str(),
                    body.c_str(), nullptr, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
      error.out()));
  if (!reply) {
    logger->warn("notification \"{}\" not shown: {}", title, glib::message_of(error));
    logger->debug("(stub notification) {}: {}", title, body);
  }
}

void DesktopNotifications::show_track(const TrackInfo& track,
                                      const std::optional<std::filesystem::path>& artwork) {
  auto logger = log::get(kTarget);
  auto bus = server_bus();
  if (!bus) {
    logger->debug("(stub notification) {}: {}", track.title, track.artist);
    return;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  if (artwork) {
    // A URI, escaped: a path may hold spaces or other bytes a URI may not.
    if (gchar* uri = g_filename_to_uri(artwork->c_str(), nullptr, nullptr)) {
      g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(uri));
      g_free(uri);
    }
  }
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("x-gnome.music"));
  // A track that was playing is no news later: kept out of the history.
  g_variant_builder_add(&hints, "{sv}", "transient", g_variant_new_boolean(TRUE));
  // One track notification at a time, whichever thread calls.
  std::lock_guard lock(mutex_);
  glib::ErrorPtr error;
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), kServerName, "/org/freedesktop/Notifications", kServerName, "Notify",
      g_variant_new("(susssasa{sv}i)", kAppName, last_track_id_, "", track.title.c_str(),
                    track.artist.c_str(), nullptr, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
      error.out()));
  if (!reply) {
    logger->warn("notification \"{}\" not shown: {}", track.title, glib::message_of(error));
    return;
  }
  g_variant_get(reply.get(), "(u)", &last_track_id_);
}

}  // namespace tolvena::platform
