// The `tolvena` program: the desktop application on Qt Quick.

#include <QtQml/qqmlextensionplugin.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_model.hpp"
#include "artwork_images.hpp"
#include "desktop_style.hpp"
#include "frame_timing.hpp"
#include "process_entry.hpp"
#include "qt_log.hpp"
#include "single_instance.hpp"
#include "startup_marks.hpp"
#include "termination.hpp"
#include "tolvena/app_id.hpp"
#include "tolvena/environment.hpp"
#include "tolvena/log.hpp"
#include "view_loads.hpp"
#include "window_life.hpp"

Q_IMPORT_QML_PLUGIN(TolvenaPlugin)

int main(int argc, char** argv) {
  using namespace tolvena::app;
  if (wants_version(argc, argv)) {
    std::printf("%s\n", TOLVENA_VERSION);
    return 0;
  }
  // The one read of the environment; each part gets what it needs from it.
  const auto env = tolvena::Environment::read();
  if (auto message = missing_display_message(env.display_named)) {
    std::fprintf(stderr, "%s\n", message->c_str());
    return 1;
  }
  forward_qt_messages(env.log_filter);
  // The sign-in web view shares Qt Quick's graphics contexts; this must be
  // set before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Chromium's sandbox cannot run as root (CI, containers); for everyone
  // else it stays on.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // The sign-in page's form must reach screen readers: Chromium builds its
  // accessibility tree only when asked. It matters only once the sheet opens.
  // The web engine reads its flags from the environment itself.
  {
    std::string flags = env.chromium_flags.value_or("");
    if (flags.find("--force-renderer-accessibility") == std::string::npos) {
      flags += flags.empty() ? "" : " ";
      flags += "--force-renderer-accessibility";
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(tolvena::kAppName));
  QApplication::setApplicationDisplayName(QString::fromLatin1(tolvena::kAppDisplayName));
  QApplication::setApplicationVersion(QStringLiteral(TOLVENA_VERSION));
  QApplication::setDesktopFileName(QString::fromLatin1(tolvena::kAppId));
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(tolvena::kAppId),
                                               QIcon(QStringLiteral(":/Tolvena/icons/app.svg"))));
  QApplication::setQuitOnLastWindowClosed(false);

  // Links given on the command line ("tolvena <link>", the desktop entry's
  // "%U"), after Qt has taken its own options.
  QStringList links;
  {
    std::vector<std::string> arguments;
    for (const auto& a : QCoreApplication::arguments()) arguments.push_back(a.toStdString());
    for (const auto& link : links_given(arguments)) links << QString::fromStdString(link);
  }
  SingleInstance instance(env.config_dir, env.home);
  if (instance.claim(links) == SingleInstance::Outcome::handed_over) return 0;

  // Fusion follows the application palette, which follows the desktop's
  // light or dark preference.
  QQuickStyle::setStyle(QStringLiteral("Fusion"));
  DesktopStyle style;
  style.start(QString::fromStdString(env.color_scheme.value_or("")));

  quit_on_termination_signals(&app);

  AppModel model(env);
  WindowLife life(model, true);
  QObject::connect(&instance, &SingleInstance::activated, &life, &WindowLife::showMainWindow);
  QObject::connect(&model, &AppModel::raiseRequested, &life, &WindowLife::showMainWindow);
  QObject::connect(&instance, &SingleInstance::linksOpened, &model,
                   [&model](const QStringList& given) {
                     for (const auto& link : given) model.openLink(link);
                   });

  ViewLoads loads(app_load_targets(model));

  QQmlApplicationEngine engine;
  // Artwork and avatars through the core's store ("image://artwork/..."); the
  // engine owns the provider.
  engine.addImageProvider(QString::fromLatin1(ArtworkImages::kName),
                          new ArtworkImages(model.artwork()));
  // The sign-in sheet's module (Qt WebEngine) is a plugin loaded when the
  // sheet first opens; it is in lib/tolvena/qml beside the program's folder,
  // in the build tree as once installed.
  engine.addImportPath(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/../lib/tolvena/qml"));
  qmlRegisterSingletonInstance("Tolvena", 1, 0, "App", &model);
  qmlRegisterSingletonInstance("Tolvena", 1, 0, "Shell", &life);
  qmlRegisterSingletonInstance("Tolvena", 1, 0, "Loads", &loads);
  engine.load(QUrl(QStringLiteral("qrc:/Tolvena/qml/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  life.set_window(qobject_cast<QWindow*>(engine.rootObjects().constFirst()));
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  note_startup(window, model.stream()->tracks());
  // Opened once the window shows, as a link handed over later would be.
  for (const auto& link : links) model.openLink(link);
  model.playback()->follow_window(window);
  time_frames(window, env.frame_times,
              [frames = tolvena::log::get("tolvena_app::frames")](double micros) {
                frames->info("frame work {:.0f} us", micros);
              });

  return app.exec();
}
