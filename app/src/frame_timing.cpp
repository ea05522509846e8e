#include "frame_timing.hpp"

#include <QEvent>
#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace tolvena::app {
namespace {

using Clock = std::chrono::steady_clock;

class FrameTimer : public QObject {
 public:
  FrameTimer(QQuickWindow* window, std::function<void(double)> report)
      : QObject(window), report_(std::move(report)) {
    window->installEventFilter(this);
    // Direct: the swap is reported from wherever the render loop swaps.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
          const auto started = started_.exchange(0);
          if (started == 0) return;  // a frame of an expose, not of an update
          report_(static_cast<double>(Clock::now().time_since_epoch().count() - started) / 1e3);
        },
        Qt::DirectConnection);
  }

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) {
      started_ =
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
              .count();
    }
    return false;
  }

 private:
  std::function<void(double)> report_;
  std::atomic<std::int64_t> started_{0};
};

}  // namespace

void time_frames(QQuickWindow* window, bool wanted, std::function<void(double micros)> report) {
  if (window == nullptr || !wanted) return;
  new FrameTimer(window, std::move(report));  // owned by the window
}

}  // namespace tolvena::app
