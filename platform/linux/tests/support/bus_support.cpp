#include "bus_support.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace tolvena::platform::testing {

BusClient::BusClient() {
  glib::ErrorPtr error;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (address == nullptr) throw std::runtime_error("no session bus: " + glib::message_of(error));
  connection_.reset(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error.out()));
  g_free(address);
  if (!connection_) throw std::runtime_error("bus connection: " + glib::message_of(error));
}

glib::VariantPtr BusClient::call(const std::string& dest, const std::string& path,
                                 const std::string& interface, const std::string& method,
                                 GVariant* parameters, std::string* error) const {
  glib::ErrorPtr err;
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      connection_.get(), dest.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters,
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, err.out()));
  if (!reply && error != nullptr) *error = glib::message_of(err);
  return reply;
}

glib::VariantPtr BusClient::get_property(const std::string& dest, const std::string& path,
                                         const std::string& interface,
                                         const std::string& name) const {
  auto reply = call(dest, path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", interface.c_str(), name.c_str()));
  if (!reply) return {};
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  return glib::VariantPtr(boxed);
}

bool BusClient::set_property(const std::string& dest, const std::string& path,
                             const std::string& interface, const std::string& name,
                             GVariant* value) const {
  return static_cast<bool>(call(dest, path, "org.freedesktop.DBus.Properties", "Set",
                                g_variant_new("(ssv)", interface.c_str(), name.c_str(), value)));
}

bool BusClient::request_name(const std::string& name) const {
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "RequestName", g_variant_new("(su)", name.c_str(), 4U));
  guint32 answer = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &answer);
  return answer == 1;
}

SignalRecorder::SignalRecorder(const BusClient& client, const std::string& path)
    : connection_(client.get()) {
  loop_.run_sync([&] {
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, nullptr, nullptr, nullptr, path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
           GVariant* parameters, gpointer self) {
          static_cast<SignalRecorder*>(self)->add(
              {member, std::shared_ptr<GVariant>(g_variant_ref(parameters), g_variant_unref)});
        },
        this, nullptr);
  });
}

SignalRecorder::~SignalRecorder() {
  loop_.run_sync([&] { g_dbus_connection_signal_unsubscribe(connection_, subscription_); });
}

std::pair<int, std::string> run_command(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace tolvena::platform::testing
