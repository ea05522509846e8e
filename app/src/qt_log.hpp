#pragma once
// Qt's own messages go through the project's logger, under the target
// `tolvena_app::qt`, like GLib's and GStreamer's.

namespace tolvena::app {

void forward_qt_messages();

}  // namespace tolvena::app
