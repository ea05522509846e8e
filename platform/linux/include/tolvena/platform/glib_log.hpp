#pragma once
// Routes GLib's log messages (GLib, GIO, GStreamer's g_warning, libsecret) and
// GStreamer's debug log into the project's logger, each under its own domain or
// category as the target.

namespace tolvena::platform {

// Installs the GLib log writer once per process; later calls do nothing.
void forward_glib_logs();
// Forwards GStreamer's debug log, from warnings up unless GST_DEBUG asks for
// more. Once per process, after gst_init.
void forward_gstreamer_logs();

}  // namespace tolvena::platform
