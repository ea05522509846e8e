#include <fmt/format.h>
#include <glib.h>
#include <gst/gst.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "tolvena/log.hpp"
#include "tolvena/platform/glib_log.hpp"

namespace tolvena::platform {
namespace {

log::Level level_of(GLogLevelFlags flags) {
  if ((flags & G_LOG_LEVEL_ERROR) != 0) return log::Level::critical;
  if ((flags & G_LOG_LEVEL_CRITICAL) != 0) return log::Level::err;
  if ((flags & G_LOG_LEVEL_WARNING) != 0) return log::Level::warn;
  if ((flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) != 0) return log::Level::info;
  return log::Level::debug;
}

GLogWriterOutput write_glib(GLogLevelFlags flags, const GLogField* fields, gsize n_fields,
                            gpointer /*user_data*/) {
  std::string_view domain = "glib";
  std::string_view message;
  for (gsize i = 0; i < n_fields; ++i) {
    const std::string_view key = fields[i].key;
    // A length of -1 marks a nul-terminated string value.
    const auto* value = static_cast<const char*>(fields[i].value);
    if (value == nullptr) continue;
    const std::string_view text =
        fields[i].length < 0 ? std::string_view(value)
                             : std::string_view(value, static_cast<size_t>(fields[i].length));
    if (key == "GLIB_DOMAIN") {
      domain = text;
    } else if (key == "MESSAGE") {
      message = text;
    }
  }
  const auto level = level_of(flags);
  if (log::get(domain)->should_log(level)) log::write(domain, level, message);
  return G_LOG_WRITER_HANDLED;
}

log::Level level_of(GstDebugLevel level) {
  switch (level) {
    case GST_LEVEL_ERROR:
      return log::Level::err;
    case GST_LEVEL_WARNING:
      return log::Level::warn;
    case GST_LEVEL_FIXME:
    case GST_LEVEL_INFO:
      return log::Level::info;
    case GST_LEVEL_DEBUG:
      return log::Level::debug;
    default:
      return log::Level::trace;
  }
}

void write_gst(GstDebugCategory* category, GstDebugLevel level, const gchar* /*file*/,
               const gchar* function, gint /*line*/, GObject* object, GstDebugMessage* message,
               gpointer /*user_data*/) {
  if (level > gst_debug_category_get_threshold(category)) return;
  const auto our_level = level_of(level);
  const std::string target = std::string("GStreamer::") + gst_debug_category_get_name(category);
  if (!log::get(target)->should_log(our_level)) return;
  const gchar* text = gst_debug_message_get(message);
  const std::string_view body = text != nullptr ? text : "";
  if (object != nullptr && GST_IS_OBJECT(object)) {
    log::write(target, our_level,
               fmt::format("{} ({}): {}", GST_OBJECT_NAME(object), function, body));
  } else {
    log::write(target, our_level, fmt::format("{}: {}", function, body));
  }
}

}  // namespace

void forward_glib_logs() {
  static std::once_flag once;
  // GLib allows one writer per process.
  std::call_once(once, [] { g_log_set_writer_func(write_glib, nullptr, nullptr); });
}

void forward_gstreamer_logs(bool warnings_only) {
  static std::once_flag once;
  std::call_once(once, [&] {
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(write_gst, nullptr, nullptr);
    if (warnings_only) gst_debug_set_default_threshold(GST_LEVEL_WARNING);
  });
}

}  // namespace tolvena::platform
