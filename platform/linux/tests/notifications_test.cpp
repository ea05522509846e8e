// Notifications with and without a notification server on the session bus.
#include <gtest/gtest.h>

#include "bus_support.hpp"
#include "glib/loop_thread.hpp"
#include "recorders.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/platform/desktop_notifications.hpp"

namespace tolvena::platform::testing {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::notifications";

struct Notification {
  std::string icon;
  std::string summary;
  std::string body;
};

// A minimal notification server: takes the well-known name and records Notify.
class NotificationServer : public Recorder<Notification> {
 public:
  explicit NotificationServer(const BusClient& client) : client_(client) {
    node_.reset(g_dbus_node_info_new_for_xml(R"(<node>
      <interface name="org.freedesktop.Notifications">
        <method name="Notify">
          <arg direction="in" type="s"/><arg direction="in" type="u"/>
          <arg direction="in" type="s"/><arg direction="in" type="s"/>
          <arg direction="in" type="s"/><arg direction="in" type="as"/>
          <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
          <arg direction="out" type="u"/>
        </method>
      </interface></node>)",
                                             nullptr));
    static const GDBusInterfaceVTable vtable = {
        .method_call =
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
              const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
              g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, nullptr, &icon, &summary,
                            &body, nullptr, nullptr, nullptr);
              static_cast<NotificationServer*>(self)->add({icon, summary, body});
              g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1U));
            },
        .get_property = nullptr,
        .set_property = nullptr,
        .padding = {}};
    loop_.run_sync([&] {
      id_ = g_dbus_connection_register_object(client_.get(), "/org/freedesktop/Notifications",
                                              node_.get()->interfaces[0], &vtable, this, nullptr,
                                              nullptr);
    });
    EXPECT_TRUE(client_.request_name(DesktopNotifications::kServerName));
  }
  ~NotificationServer() {
    loop_.run_sync([&] { g_dbus_connection_unregister_object(client_.get(), id_); });
  }

 private:
  const BusClient& client_;
  glib::NodeInfoPtr node_;
  glib::LoopThread loop_{"test-notify"};
  guint id_ = 0;
};

TEST(NotificationsTest, WithoutAServerOnlyLogs) {
  LogCapture logs({kTarget});
  auto notifications = make_notifications();
  notifications->show("Update", "Version 2 is out", std::nullopt);
  notifications->show("Liked", "Night Drive", "emblem-favorite");
  EXPECT_TRUE(logs.contains(log::Level::debug, "(stub notification) Update: Version 2 is out"));
  EXPECT_TRUE(logs.contains(log::Level::debug, "(stub notification) Liked: Night Drive"));
}

TEST(NotificationsTest, AServerOnTheBusShowsThem) {
  BusClient client;
  NotificationServer server(client);
  LogCapture logs({kTarget});
  make_notifications()->show("Liked", "Night Drive", "emblem-favorite");
  make_notifications()->show("Update", "Version 2", std::nullopt);
  ASSERT_TRUE(server.wait_for([](const auto& ns) { return ns.size() == 2; }, 3s));
  const auto shown = server.values();
  EXPECT_EQ(shown[0].summary, "Liked");
  EXPECT_EQ(shown[0].body, "Night Drive");
  EXPECT_EQ(shown[0].icon, "emblem-favorite");
  EXPECT_EQ(shown[1].icon, "");
  EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace tolvena::platform::testing
