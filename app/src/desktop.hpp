#pragma once
// Hands addresses to the desktop: the default browser through the desktop's
// URL handler. QML sees this as the singleton `Desktop`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace tolvena::app {

class Desktop : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // Opens `text` when it is an address (see Format::isUrl); anything else is
  // ignored. True when it was handed on.
  Q_INVOKABLE static bool openUrl(const QString& text);
};

}  // namespace tolvena::app
