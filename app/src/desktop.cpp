#include "desktop.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "format.hpp"

namespace tolvena::app {

bool Desktop::openUrl(const QString& text) {
  if (!Format::isUrl(text)) return false;
  // Outside a sandbox this starts the desktop's opener as a detached process;
  // nothing here waits for the browser.
  return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

}  // namespace tolvena::app
