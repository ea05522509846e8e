#pragma once
// Each frame's work as a window's user waits for it, for the scrolling
// benchmark: from the update request that starts a frame to the frame's
// swap, in microseconds (finer than Qt's own render-loop timing, which counts
// whole milliseconds). Meant for the single-threaded render loops (the
// software one the benchmark uses), where both happen on the GUI thread.

#include <functional>

class QQuickWindow;

namespace tolvena::app {

// When `wanted` (TOLVENA_FRAME_TIMES is "1"), calls `report` with each frame's work.
void time_frames(QQuickWindow* window, bool wanted, std::function<void(double micros)> report);

}  // namespace tolvena::app
