#include "single_instance.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app_id.hpp"
#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_app::single_instance");
  return log;
}

constexpr int kActivateTimeoutMs = 5000;

}  // namespace

SingleInstance::Outcome SingleInstance::claim() {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    logger()->info("no session bus; running without single-instance handling");
    return Outcome::no_bus;
  }
  if (bus.registerService(QString::fromLatin1(kAppId))) {
    bus.registerObject(QString::fromLatin1(kAppObjectPath), this,
                       QDBusConnection::ExportScriptableSlots);
    return Outcome::primary;
  }
  auto call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kAppId), QString::fromLatin1(kAppObjectPath),
      QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
  call << QVariantMap{};
  const auto reply = bus.call(call, QDBus::Block, kActivateTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) {
    logger()->info("tolvena is already running; showed its window");
    return Outcome::handed_over;
  }
  // The owner does not answer (hung, or going away): better a second window
  // than none.
  logger()->warn("the running instance did not answer ({}); starting anyway",
                 reply.errorMessage().toStdString());
  return Outcome::primary;
}

void SingleInstance::Activate(const QVariantMap&) {
  logger()->info("another launch asked for the main window");
  Q_EMIT activated();
}

void SingleInstance::Open(const QStringList&, const QVariantMap&) {
  Q_EMIT activated();
}

void SingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
  Q_EMIT activated();
}

}  // namespace tolvena::app
