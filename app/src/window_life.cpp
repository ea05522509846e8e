#include "window_life.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app_model.hpp"
#include "tolvena/app_id.hpp"
#include "tolvena/log.hpp"
#include "tolvena/pal/factories.hpp"

namespace tolvena::app {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_app::window");
  return log;
}

}  // namespace

WindowLife::WindowLife(AppModel& app, bool tray, QObject* parent) : QObject(parent), app_(app) {
  if (tray && QSystemTrayIcon::isSystemTrayAvailable()) make_tray();
}

WindowLife::~WindowLife() = default;

void WindowLife::set_window(QWindow* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

void WindowLife::showMainWindow() {
  if (!window_) return;
  // Restores a minimised window, then raises and focuses it.
  window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->requestActivate();
}

void WindowLife::quit() {
  QCoreApplication::quit();  // aboutToQuit saves the playback state
}

bool WindowLife::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close) {
    // Closing hides the window; playback goes on.
    event->ignore();
    window_->hide();
    if (!tray_ && app_.playback()->playing()) tell_still_playing();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void WindowLife::tell_still_playing() {
  if (told_still_playing_) return;
  told_still_playing_ = true;
  logger()->info("window closed while playing; still running");
  if (!notifications_) notifications_ = make_notifications();
  notifications_->show("Tolvena keeps playing", "Start Tolvena again to bring its window back.",
                       kAppId);
}

void WindowLife::make_tray() {
  tray_menu_ = std::make_unique<QMenu>();
  tray_menu_->addAction(QStringLiteral("Show Tolvena"), this, &WindowLife::showMainWindow);
  tray_menu_->addAction(QStringLiteral("Play/Pause"), this,
                        [this] { app_.playback()->togglePlay(); });
  tray_menu_->addAction(QStringLiteral("Next"), this, [this] { app_.playback()->next(); });
  tray_menu_->addSeparator();
  tray_menu_->addAction(QStringLiteral("Quit"), this, &WindowLife::quit);

  tray_ = std::make_unique<QSystemTrayIcon>(QGuiApplication::windowIcon());
  tray_->setToolTip(QStringLiteral("Tolvena"));
  tray_->setContextMenu(tray_menu_.get());
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) showMainWindow();
          });
  tray_->show();
}

}  // namespace tolvena::app
