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
  type = logged_type(type, message);
  std::string text = message.toStdString();
  if (context.category && std::string_view(context.category) != "default") {
    text = std::string(context.category) + ": " + text;
  }
  log::write(kTarget, level_of(type), text);
  // Qt aborts after a fatal message whatever the handler does.
}

}  // namespace

QtMsgType logged_type(QtMsgType type, const QString& message) {
  if (type != QtWarningMsg) return type;
  // Qt WebEngine 6.4 registers three of its value types for QML in a way
  // Qt's own type registry then complains about, on every import.
  if (message.startsWith(QLatin1String("QWebEngine")) &&
      message.endsWith(QLatin1String(
          "is neither a QObject, nor default- and copy-constructible. You should not use it as a "
          "QML type."))) {
    return QtDebugMsg;
  }
  // Qt Quick's image loader aborts the download of an image it no longer
  // needs; when that download had already failed, Qt 6.4's reply reports the
  // second error to itself and prints this. The failed image shows its
  // placeholder either way.
  if (message == QLatin1String("QNetworkReplyImplPrivate::error: Internal problem, this method "
                               "must only be called once.")) {
    return QtDebugMsg;
  }
  return type;
}

void forward_qt_messages(const std::optional<std::string>& log_filter) {
  log::install(log_filter);
  qInstallMessageHandler(handle);
}

}  // namespace tolvena::app
