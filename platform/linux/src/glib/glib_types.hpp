#pragma once
// Owned handles for the GLib and GIO types used across the platform layer.

#include <gio/gio.h>

#include <string>

#include "glib/owned.hpp"

namespace tolvena::platform::glib {

using ErrorPtr = Owned<GError, g_error_free>;
using VariantPtr = Owned<GVariant, g_variant_unref>;
using ConnectionPtr = Owned<GDBusConnection, g_object_unref>;
using NodeInfoPtr = Owned<GDBusNodeInfo, g_dbus_node_info_unref>;
using SourcePtr = Owned<GSource, g_source_unref>;

// The message of a GError, or `fallback` when there is none.
inline std::string message_of(const ErrorPtr& error, const char* fallback = "unknown error") {
  return error ? std::string(error.get()->message) : std::string(fallback);
}

}  // namespace tolvena::platform::glib
