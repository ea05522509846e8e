#pragma once
// Qt's own messages go through the project's logger, under the target
// `tolvena_app::qt`, like GLib's and GStreamer's.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>

namespace tolvena::app {

// Installs logging with `log_filter` (TOLVENA_LOG's value) and sends Qt's
// messages to it.
void forward_qt_messages(const std::optional<std::string>& log_filter);

// The level a Qt message is logged at: its own, but for warnings Qt 6.4
// prints about itself that say nothing about this program and that nobody
// can act on, which go to debug.
QtMsgType logged_type(QtMsgType type, const QString& message);

}  // namespace tolvena::app
