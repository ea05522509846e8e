#pragma once
// Notes in the log what a person waits for at start-up: how long after the
// process began its window drew its first frame, and the frame that first
// showed the stream's rows. One line each, once.

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QAbstractItemModel;
class QQuickWindow;
QT_END_NAMESPACE

namespace tolvena::app {

// Milliseconds since the kernel started this process (before the dynamic
// loader ran); negative when /proc cannot tell.
double process_age_ms();

// `stream_rows` may be null: then only the first frame is noted.
void note_startup(QQuickWindow* window, QAbstractItemModel* stream_rows);

}  // namespace tolvena::app
