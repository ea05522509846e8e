// Notifications with and without a notification server on the session bus.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "bus_support.hpp"
#include "glib/loop_thread.hpp"
#include "media_server.hpp"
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
  guint32 replaces = 0;
  std::string image;  // the "image-path" hint
  bool transient = false;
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
              guint32 replaces = 0;
              GVariant* hints = nullptr;
              g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary,
                            &body, nullptr, &hints, nullptr);
              Notification n{icon, summary, body, replaces, {}, false};
              const gchar* image = nullptr;
              if (g_variant_lookup(hints, "image-path", "&s", &image)) n.image = image;
              gboolean transient = FALSE;
              if (g_variant_lookup(hints, "transient", "b", &transient)) n.transient = transient;
              g_variant_unref(hints);
              auto* server = static_cast<NotificationServer*>(self);
              server->add(n);
              // A replaced notification keeps its id; a new one gets the next.
              const guint32 id = replaces != 0 ? replaces : ++server->next_id_;
              g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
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
  std::atomic<guint32> next_id_{40};
  glib::NodeInfoPtr node_;
  glib::LoopThread loop_{"test-notify"};
  guint id_ = 0;
};

TEST(NotificationsTest, WithoutAServerOnlyLogs) {
  LogCapture logs({kTarget});
  {
    auto notifications = make_notifications();
    notifications->show("Update", "Version 2 is out", std::nullopt);
    notifications->show("Liked", "Night Drive", "emblem-favorite");
  }  // its calls are done once it is gone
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

TEST(NotificationsTest, EachTrackReplacesTheLastWithItsArtwork) {
  BusClient client;
  NotificationServer server(client);
  auto track = [&](std::uint64_t id, std::optional<std::string> art) {
    TrackInfo t;
    t.id = id;
    t.title = "Night Drive " + std::to_string(id);
    t.artist = "Ana Ruiz";
    t.artworkUrl = std::move(art);
    return t;
  };
  auto notifications = make_notifications();
  notifications->show("Update", "Version 2", std::nullopt);  // not a track: left alone
  const auto art = media_dir() / "art-t500x500.png";
  notifications->show_track(track(1, "https://i1.sndcdn.com/artworks-1-large.jpg"), art);
  // Artwork that could not be had: the notification goes without.
  notifications->show_track(track(2, "https://i1.sndcdn.com/artworks-2-large.jpg"), std::nullopt);
  notifications->show_track(track(3, std::nullopt), "/tmp/a cache/art.png");
  ASSERT_TRUE(server.wait_for([](const auto& ns) { return ns.size() == 4; }, 3s));
  const auto shown = server.values();
  EXPECT_EQ(shown[1].summary, "Night Drive 1");
  EXPECT_EQ(shown[1].body, "Ana Ruiz");
  EXPECT_EQ(shown[1].replaces, 0u);
  EXPECT_TRUE(shown[1].transient);
  EXPECT_EQ(shown[1].image, "file://" + art.string());
  EXPECT_EQ(shown[2].summary, "Night Drive 2");
  EXPECT_EQ(shown[2].replaces, 42u);  // the first track's, not the update's (41)
  EXPECT_EQ(shown[2].image, "");
  EXPECT_EQ(shown[0].replaces, 0u);
  EXPECT_EQ(shown[3].image, "file:///tmp/a%20cache/art.png");
}

}  // namespace
}  // namespace tolvena::platform::testing
