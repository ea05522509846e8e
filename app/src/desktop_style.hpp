#pragma once
// Light or dark, as the desktop prefers. Fusion follows the application
// palette, but Qt 6.4 does not read GNOME's dark preference itself: this asks
// the freedesktop settings portal (asynchronously) and follows its changes,
// and applies a dark palette when asked. TOLVENA_COLOR_SCHEME=dark|light
// overrides the desktop, for screenshots and tests.

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <optional>

namespace tolvena::app {

enum class ColorScheme { light, dark };

// "dark" or "light" (any case, surrounding blanks ignored); nothing otherwise.
std::optional<ColorScheme> scheme_from_text(const QString& text);
// The portal's org.freedesktop.appearance color-scheme: 1 prefers dark, 0 (no
// preference) and 2 light. The value may arrive wrapped in D-Bus variants,
// once from SettingChanged and twice from Read. Nothing for anything else.
std::optional<ColorScheme> scheme_from_portal(const QVariant& value);
// The palette used in dark mode, for the Fusion style.
QPalette dark_palette();

class DesktopStyle : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

 public:
  // Remembers the application palette of the moment as the light one.
  explicit DesktopStyle(QObject* parent = nullptr);

  // Applies `forced` ("light" or "dark", TOLVENA_COLOR_SCHEME's text) when it
  // names a scheme, or asks the portal and follows it from now on.
  void start(const QString& forced);
  bool dark() const { return scheme_ == ColorScheme::dark; }
  void apply(ColorScheme scheme);

 signals:
  void darkChanged();

 private slots:
  void on_setting_changed(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  QPalette light_;
  ColorScheme scheme_ = ColorScheme::light;
};

}  // namespace tolvena::app
