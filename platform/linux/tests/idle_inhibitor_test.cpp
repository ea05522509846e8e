// Idle inhibition against a screen saver and a logind on private buses, and
// with neither.
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

#include "bus_support.hpp"
#include "glib/loop_thread.hpp"
#include "recorders.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/platform/desktop_idle_inhibitor.hpp"

namespace tolvena::platform::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTarget = "tolvena_platform_linux::idle";

struct Call {
  std::string method;
  std::shared_ptr<GVariant> parameters;
};

// A service on the bus: takes `name`, serves `xml`'s first interface at
// `path`, records each call and lets `answer` reply to it.
class FakeService : public Recorder<Call> {
 public:
  using Answer = std::function<void(const std::string& method, GDBusMethodInvocation*)>;

  FakeService(const BusClient& client, const char* name, const char* path, const char* xml,
              Answer answer)
      : client_(client), answer_(std::move(answer)) {
    node_.reset(g_dbus_node_info_new_for_xml(xml, nullptr));
    static const GDBusInterfaceVTable vtable = {
        .method_call =
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
              auto* service = static_cast<FakeService*>(self);
              service->add(
                  {method, std::shared_ptr<GVariant>(g_variant_ref(parameters), g_variant_unref)});
              service->answer_(method, invocation);
            },
        .get_property = nullptr,
        .set_property = nullptr,
        .padding = {}};
    loop_.run_sync([&] {
      id_ = g_dbus_connection_register_object(client_.get(), path, node_.get()->interfaces[0],
                                              &vtable, this, nullptr, nullptr);
    });
    EXPECT_TRUE(client_.request_name(name));
  }
  ~FakeService() {
    loop_.run_sync([&] { g_dbus_connection_unregister_object(client_.get(), id_); });
  }

 private:
  const BusClient& client_;
  Answer answer_;
  glib::NodeInfoPtr node_;
  glib::LoopThread loop_{"test-idle"};
  guint id_ = 0;
};

constexpr const char* kScreenSaverXml = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="UnInhibit"><arg direction="in" type="u"/></method>
  </interface></node>)";

constexpr const char* kLoginXml = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="out" type="h"/>
    </method>
  </interface></node>)";

std::string text_at(const Call& call, gsize i) {
  glib::VariantPtr v(g_variant_get_child_value(call.parameters.get(), i));
  return g_variant_get_string(v.get(), nullptr);
}

TEST(IdleInhibitorTest, TheScreenSaverHoldsItWhilePlayingAndGetsItsCookieBack) {
  BusClient client;
  FakeService screen_saver(
      client, DesktopIdleInhibitor::kScreenSaverName, "/org/freedesktop/ScreenSaver",
      kScreenSaverXml, [](const std::string& method, GDBusMethodInvocation* invocation) {
        g_dbus_method_invocation_return_value(
            invocation, method == "Inhibit" ? g_variant_new("(u)", 77U) : nullptr);
      });
  {
    auto inhibitor = make_idle_inhibitor();
    inhibitor->set_inhibited(true);
    inhibitor->set_inhibited(true);  // already held: no second inhibition
    inhibitor->set_inhibited(false);
    inhibitor->set_inhibited(false);
    inhibitor->set_inhibited(true);  // playing again; then quit while held
  }
  ASSERT_TRUE(screen_saver.wait_for([](const auto& calls) { return calls.size() == 4; }, 3s));
  std::this_thread::sleep_for(100ms);  // nothing more arrives
  const auto calls = screen_saver.values();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "Inhibit");
  EXPECT_EQ(text_at(calls[0], 0), "Tolvena");
  EXPECT_EQ(text_at(calls[0], 1), "Playing music");
  EXPECT_EQ(calls[1].method, "UnInhibit");
  guint32 cookie = 0;
  g_variant_get(calls[1].parameters.get(), "(u)", &cookie);
  EXPECT_EQ(cookie, 77u);
  EXPECT_EQ(calls[2].method, "Inhibit");
  EXPECT_EQ(calls[3].method, "UnInhibit");  // given back when the inhibitor goes
}

TEST(IdleInhibitorTest, WithoutAScreenSaverLogindHoldsItAsAnOpenDescriptor) {
  // logind lives on the system bus; here a private bus plays that part.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"), 1);
  int lock[2] = {-1, -1};
  ASSERT_EQ(::pipe(lock), 0);
  BusClient client;
  FakeService login(client, DesktopIdleInhibitor::kLoginName, "/org/freedesktop/login1", kLoginXml,
                    [&lock](const std::string&, GDBusMethodInvocation* invocation) {
                      GUnixFDList* fds = g_unix_fd_list_new();
                      const gint index = g_unix_fd_list_append(fds, lock[1], nullptr);
                      g_dbus_method_invocation_return_value_with_unix_fd_list(
                          invocation, g_variant_new("(h)", index), fds);
                      g_object_unref(fds);
                    });
  // Open while any writer is open: the read end sees its end only then. The
  // fake's reply also holds a copy until the bus has sent it, so an end is
  // waited for.
  auto released = [&lock](int wait_ms) {
    pollfd p{lock[0], POLLIN, 0};
    return ::poll(&p, 1, wait_ms) == 1 && (p.revents & POLLHUP) != 0;
  };

  auto inhibitor = std::make_shared<DesktopIdleInhibitor>();
  inhibitor->set_inhibited(true);
  ::close(lock[1]);  // the inhibitor's copy is now the only writer
  ASSERT_EQ(login.values().size(), 1u);
  const auto call = login.values()[0];
  EXPECT_EQ(text_at(call, 0), "idle");
  EXPECT_EQ(text_at(call, 1), "Tolvena");
  EXPECT_EQ(text_at(call, 2), "Playing music");
  EXPECT_EQ(text_at(call, 3), "block");
  EXPECT_FALSE(released(100));
  inhibitor->set_inhibited(false);
  EXPECT_TRUE(released(3000));
  ::close(lock[0]);
}

TEST(IdleInhibitorTest, WithNeitherItSaysSoOnceAndCarriesOn) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"), 1);
  LogCapture logs({kTarget});
  {
    auto inhibitor = make_idle_inhibitor();
    for (bool on : {true, false, true}) inhibitor->set_inhibited(on);
  }  // its calls are done once it is gone
  const std::string said =
      "no screen saver or logind on the buses: the desktop may go idle while playing";
  const auto records = logs.records();
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [&](const LogRecord& r) {
                            return r.level == log::Level::info && r.message == said;
                          }),
            1);
}

}  // namespace
}  // namespace tolvena::platform::testing
