#pragma once
// The main window's life on a Linux desktop: closing it hides it and the
// music goes on; the tray icon, a second launch, MPRIS Raise and Ctrl+0 bring
// the same window back, raised and focused; Quit saves and ends the process.
// QML sees this object as `Shell`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>

#include "tolvena/pal/notifications.hpp"

class QSystemTrayIcon;
class QMenu;

namespace tolvena::app {

class AppModel;

class WindowLife : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool hasTray READ hasTray CONSTANT)

 public:
  // `tray` false keeps the tray icon away (tests, or no tray on the desktop).
  WindowLife(AppModel& app, bool tray, QObject* parent = nullptr);
  ~WindowLife() override;

  void set_window(QWindow* window);
  bool hasTray() const { return tray_ != nullptr; }

  Q_INVOKABLE void showMainWindow();
  // Saves the playback state and ends the process.
  Q_INVOKABLE void quit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void make_tray();
  void tell_still_playing();

  AppModel& app_;
  QPointer<QWindow> window_;
  // Made when first needed; its calls go over D-Bus on the platform's thread.
  std::shared_ptr<Notifications> notifications_;
  std::unique_ptr<QMenu> tray_menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  bool told_still_playing_ = false;
};

}  // namespace tolvena::app
