#include "single_instance.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <functional>
#include <string>

#include "tolvena/app_id.hpp"
#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_app::single_instance");
  return log;
}

constexpr int kActivateTimeoutMs = 5000;

}  // namespace

SingleInstance::SingleInstance(std::optional<std::filesystem::path> config_dir,
                               std::optional<std::filesystem::path> home, QObject* parent)
    : QObject(parent), config_dir_(std::move(config_dir)), home_(std::move(home)) {}

QString SingleInstance::service_name(const std::optional<std::filesystem::path>& dir,
                                     const std::optional<std::filesystem::path>& home) {
  const bool usual = !dir || (home && *dir == *home / ".config" / "tolvena");
  if (usual) return QString::fromLatin1(kAppId);
  const auto tag = std::hash<std::string>{}(dir->string()) & 0xffffffffULL;
  return QString::fromLatin1(kAppId) + QStringLiteral(".Profile") +
         QString::number(tag, 16).rightJustified(8, u'0');
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& links) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    logger()->info("no session bus; running without single-instance handling");
    return Outcome::no_bus;
  }
  const QString name = service_name(config_dir_, home_);
  if (bus.registerService(name)) {
    bus.registerObject(QString::fromLatin1(kAppObjectPath), this,
                       QDBusConnection::ExportScriptableSlots);
    return Outcome::primary;
  }
  auto call = QDBusMessage::createMethodCall(
      name, QString::fromLatin1(kAppObjectPath), QStringLiteral("org.freedesktop.Application"),
      links.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
  if (!links.isEmpty()) call << links;
  call << QVariantMap{};
  const auto reply = bus.call(call, QDBus::Block, kActivateTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) {
    if (links.isEmpty())
      logger()->info("tolvena is already running; showed its window");
    else
      logger()->info("tolvena is already running; handed it {} link(s) to open", links.size());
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

void SingleInstance::Open(const QStringList& uris, const QVariantMap&) {
  logger()->info("another launch asked to open {} link(s)", uris.size());
  Q_EMIT activated();
  if (!uris.isEmpty()) Q_EMIT linksOpened(uris);
}

void SingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
  Q_EMIT activated();
}

}  // namespace tolvena::app
