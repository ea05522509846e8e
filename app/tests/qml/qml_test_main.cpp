// The Qt Quick Test suite of the screens. One AppModel for the whole run, on
// the in-memory platform: the recording audio backend, an empty in-memory
// keychain, private XDG directories, and service origins on a closed port so
// that any load fails fast instead of leaving the machine.

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <QDesktopServices>
#include <QQmlEngine>
#include <memory>

#include "app_model.hpp"
#include "artwork_images.hpp"
#include "qml_fixture.hpp"
#include "shell_env.hpp"
#include "tolvena/log.hpp"
#include "view_loads.hpp"
#include "window_life.hpp"

Q_IMPORT_QML_PLUGIN(TolvenaPlugin)

namespace {

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    qputenv("TOLVENA_API_BASE", "https://127.0.0.1:9");
    qputenv("TOLVENA_WEB_ORIGIN", "https://127.0.0.1:9");
    qputenv("TOLVENA_ASSET_ORIGIN", "https://127.0.0.1:9");
    tolvena::log::install("warn");
    env_ = std::make_unique<tolvena::shelltest::ShellEnv>();
    app_ = std::make_unique<tolvena::app::AppModel>(tolvena::Environment::read());
    life_ = std::make_unique<tolvena::app::WindowLife>(*app_, false);
    loads_ = std::make_unique<tolvena::app::ViewLoads>(tolvena::app::app_load_targets(*app_));
    fixture_ = std::make_unique<tolvena::shelltest::QmlFixture>(*app_);
    qmlRegisterSingletonInstance("Tolvena", 1, 0, "App", app_.get());
    qmlRegisterSingletonInstance("Tolvena", 1, 0, "Shell", life_.get());
    qmlRegisterSingletonInstance("Tolvena", 1, 0, "Loads", loads_.get());
    qmlRegisterSingletonInstance("TolvenaTest", 1, 0, "Fixture", fixture_.get());
    qmlRegisterType<tolvena::shelltest::PagedList>("TolvenaTest", 1, 0, "PagedList");
    // The browser is never started: addresses land in the fixture.
    for (const auto* scheme : {"http", "https"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), fixture_.get(), "openUrl");
    }
  }

  // The module's QML files live in the resources, under qrc:/Tolvena; the
  // artwork comes as in the program.
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImageProvider(QString::fromLatin1(tolvena::app::ArtworkImages::kName),
                             new tolvena::app::ArtworkImages(app_->artwork()));
  }

  void cleanupTestCase() {
    for (const auto* scheme : {"http", "https"}) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    fixture_.reset();
    loads_.reset();
    life_.reset();
    app_.reset();
  }

 private:
  std::unique_ptr<tolvena::shelltest::ShellEnv> env_;
  std::unique_ptr<tolvena::app::AppModel> app_;
  std::unique_ptr<tolvena::app::WindowLife> life_;
  std::unique_ptr<tolvena::app::ViewLoads> loads_;
  std::unique_ptr<tolvena::shelltest::QmlFixture> fixture_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(shell_qml, Setup)

#include "qml_test_main.moc"
