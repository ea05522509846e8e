#include "qt_log.hpp"

#include <QString>
#include <QtGlobal>

#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

constexpr const char* kTarget = "tolvena_app::qt";

log::Level level_of(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return log::Level::debug;
    case QtInfoMsg:
      return log::Level::info;
    case QtWarningMsg:
      return log::Level::warn;
    case QtCriticalMsg:
    case QtFatalMsg:
      return log::Level::err;
  }
  return log::Level::warn;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::string text = message.toStdString();
  if (context.category && std::string_view(context.category) != "default") {
    text = std::string(context.category) + ": " + text;
  }
  log::write(kTarget, level_of(type), text);
  // Qt aborts after a fatal message whatever the handler does.
}

}  // namespace

void forward_qt_messages() {
  log::install();
  qInstallMessageHandler(handle);
}

}  // namespace tolvena::app
