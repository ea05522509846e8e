#include "startup_marks.hpp"

#include <time.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QQuickWindow>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_app::startup");
  return log;
}

}  // namespace

double process_age_ms() {
  // Field 22 of /proc/self/stat is the start time in clock ticks since boot;
  // the command name (field 2) may hold spaces, so fields count from its ')'.
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream rest(stat.substr(paren + 2));
  std::string field;
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  unsigned long long start_ticks = 0;
  if (!(rest >> start_ticks)) return -1;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double now_ms =
      static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - static_cast<double>(start_ticks) * 1e3 / ticks;
}

void note_startup(QQuickWindow* window, QAbstractItemModel* stream_rows) {
  if (window == nullptr) return;
  struct Marks {
    bool framed = false;
    bool rows_seen = false;
  };
  auto marks = std::make_shared<Marks>();
  auto connection = std::make_shared<QMetaObject::Connection>();
  // Queued from the render thread: the model lives on the main thread.
  *connection = QObject::connect(
      window, &QQuickWindow::frameSwapped, window, [marks, connection, stream_rows] {
        if (!marks->framed) {
          marks->framed = true;
          logger()->info("startup: first frame {:.1f} ms after the process started",
                         process_age_ms());
        }
        if (stream_rows == nullptr) {
          QObject::disconnect(*connection);
        } else if (stream_rows->rowCount() > 0) {
          // Rows that were in the model before this frame are on it.
          logger()->info("startup: stream rows shown {:.1f} ms after the process started",
                         process_age_ms());
          QObject::disconnect(*connection);
        }
      });
}

}  // namespace tolvena::app
