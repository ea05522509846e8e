#pragma once
// Client-side helpers for the private session bus the tests run on: a client
// connection of its own, a recorder of signals, and running a command line.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <utility>

#include "glib/glib_types.hpp"
#include "glib/loop_thread.hpp"
#include "recorders.hpp"

namespace tolvena::platform::testing {

class BusClient {
 public:
  BusClient();
  GDBusConnection* get() const { return connection_.get(); }

  // A method call; null on error, with the message in `error`.
  glib::VariantPtr call(const std::string& dest, const std::string& path,
                        const std::string& interface, const std::string& method,
                        GVariant* parameters, std::string* error = nullptr) const;
  glib::VariantPtr get_property(const std::string& dest, const std::string& path,
                                const std::string& interface, const std::string& name) const;
  bool set_property(const std::string& dest, const std::string& path, const std::string& interface,
                    const std::string& name, GVariant* value) const;
  // Takes a bus name; true when now its primary owner.
  bool request_name(const std::string& name) const;

 private:
  glib::ConnectionPtr connection_;
};

struct Signal {
  std::string member;
  std::shared_ptr<GVariant> parameters;
};

// Records the signals a sender emits on a path, received on a loop of its own.
class SignalRecorder : public Recorder<Signal> {
 public:
  SignalRecorder(const BusClient& client, const std::string& path);
  ~SignalRecorder();
  SignalRecorder(const SignalRecorder&) = delete;
  SignalRecorder& operator=(const SignalRecorder&) = delete;

 private:
  GDBusConnection* connection_;
  glib::LoopThread loop_{"test-signals"};
  guint subscription_ = 0;
};

// Runs a shell command; its exit status and standard output.
std::pair<int, std::string> run_command(const std::string& command);

}  // namespace tolvena::platform::testing
