#pragma once
// Routes GLib's log messages (GLib, GIO, GStreamer's g_warning, libsecret) and
// GStreamer's debug log into the project's logger, each under its own domain or
// category as the target.

namespace tolvena::platform {

// Installs the GLib log writer once per process; later calls do nothing.
void forward_glib_logs();
// Forwards GStreamer's debug log; with `warnings_only` (no GST_DEBUG chose a
// threshold) from warnings up. Once per process, after gst_init.
void forward_gstreamer_logs(bool warnings_only);

}  // namespace tolvena::platform
