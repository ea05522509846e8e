// The reference for the application's start-up and memory: a minimal Qt
// Quick window of the same size, on the same renderer, with the same
// application object kind. Prints when its first frame was drawn, as the
// application notes it, then stays up until it is told to quit. With
// --share-opengl-contexts it also makes the global shared OpenGL context, as
// the application must for the sign-in page's web engine: what that costs.
// With --list N it shows a bare ListView of N plain two-line text rows, the
// reference for scrolling the application's lists; it takes the keyboard.
// With TOLVENA_FRAME_TIMES=1 it prints each frame's work, as the application
// logs it.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame_timing.hpp"
#include "startup_marks.hpp"
#include "tolvena/environment.hpp"

int main(int argc, char** argv) {
  int rows = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--share-opengl-contexts") == 0) {
      QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    } else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
      rows = std::atoi(argv[++i]);
    }
  }
  QApplication app(argc, argv);
  QQmlApplicationEngine engine;
  if (rows > 0) {
    engine.loadData(QStringLiteral(R"(
      import QtQuick
      Window {
          width: 1100; height: 720; visible: true; title: "Minimal list"
          color: "white"
          ListView {
              anchors.fill: parent
              focus: true
              keyNavigationEnabled: true
              model: %1
              delegate: Item {
                  width: ListView.view.width
                  height: 40
                  Column {
                      x: 58
                      anchors.verticalCenter: parent.verticalCenter
                      Text { text: "Liked track " + (index + 1) }
                      Text { text: "Artist " + (index % 97); color: "gray" }
                  }
              }
          }
      }
    )")
                        .arg(rows)
                        .toUtf8());
  } else {
    engine.loadData(R"(
      import QtQuick
      Window {
          width: 1100; height: 720; visible: true; title: "Minimal"
          color: "white"
          Text { anchors.centerIn: parent; text: "A minimal window" }
      }
    )");
  }
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  bool framed = false;
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [&framed] {
    if (framed) return;
    framed = true;
    std::printf("first frame %.1f ms after the process started\n", tolvena::app::process_age_ms());
    std::fflush(stdout);
  });
  tolvena::app::time_frames(window, tolvena::Environment::read().frame_times, [](double micros) {
    std::fprintf(stderr, "frame work %.0f us\n", micros);
  });
  return QApplication::exec();
}
