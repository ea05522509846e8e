// The reference for the application's start-up and memory: a minimal Qt
// Quick window of the same size, on the same renderer, with the same
// application object kind. Prints when its first frame was drawn, as the
// application notes it, then stays up until it is told to quit. With
// --share-opengl-contexts it also makes the global shared OpenGL context, as
// the application must for the sign-in page's web engine: what that costs.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <cstring>

#include "startup_marks.hpp"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--share-opengl-contexts") == 0) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  QApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(R"(
    import QtQuick
    Window {
        width: 1100; height: 720; visible: true; title: "Minimal"
        color: "white"
        Text { anchors.centerIn: parent; text: "A minimal window" }
    }
  )");
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  bool framed = false;
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [&framed] {
    if (framed) return;
    framed = true;
    std::printf("first frame %.1f ms after the process started\n", tolvena::app::process_age_ms());
    std::fflush(stdout);
  });
  return QApplication::exec();
}
