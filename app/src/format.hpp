#pragma once
// Small pure texts and numbers the QML views show: time labels, the volume
// symbol, the position slider's range and value, and whether a text is an
// address worth loading or opening. QML sees this as the singleton `Format`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace tolvena::app {

class Format : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "HH:MM:SS" of a millisecond count; hours are always shown (75 s is
  // "00:01:15"). Negative or non-finite input reads as 0.
  Q_INVOKABLE static QString timeLabel(double ms);
  // The desktop icon name of the volume button for a volume in 0..1.
  Q_INVOKABLE static QString volumeIcon(double volume);
  // The position slider's upper end: the duration once it is 2 ms or more,
  // else 1, so that the slider never has an empty range.
  Q_INVOKABLE static double sliderTo(double dur_ms);
  // The position the slider shows: never past the duration, 0 without one.
  Q_INVOKABLE static double sliderValue(double pos_ms, double dur_ms);
  // True for a web address (http or https, with a host): what an image may
  // load from or a browser may be asked to open. Addresses come from the
  // service and the release manifest, so local files never qualify.
  Q_INVOKABLE static bool isUrl(const QString& text);
};

}  // namespace tolvena::app
