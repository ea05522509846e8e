#include "desktop_style.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace tolvena::app {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

}  // namespace

std::optional<ColorScheme> scheme_from_text(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("dark")) return ColorScheme::dark;
  if (t == QLatin1String("light")) return ColorScheme::light;
  return std::nullopt;
}

std::optional<ColorScheme> scheme_from_portal(const QVariant& value) {
  QVariant v = value;
  // Read wraps the setting's variant in the reply's own variant.
  for (int depth = 0; depth < 3 && v.canConvert<QDBusVariant>() &&
                      v.metaType() == QMetaType::fromType<QDBusVariant>();
       ++depth) {
    v = v.value<QDBusVariant>().variant();
  }
  if (v.metaType() != QMetaType::fromType<uint>() && v.metaType() != QMetaType::fromType<int>()) {
    return std::nullopt;
  }
  switch (v.toUInt()) {
    case 1:
      return ColorScheme::dark;
    case 0:
    case 2:
      return ColorScheme::light;
    default:
      return std::nullopt;
  }
}

QPalette dark_palette() {
  const QColor window(0x2b, 0x2b, 0x2d);
  const QColor base(0x1f, 0x1f, 0x21);
  const QColor button(0x38, 0x38, 0x3b);
  const QColor text(0xec, 0xec, 0xee);
  const QColor disabled(0x7c, 0x7c, 0x82);
  const QColor highlight(0x35, 0x84, 0xe4);

  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x27, 0x27, 0x2a));
  p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3e));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
  p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
  p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
  p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
  p.setColor(QPalette::Shadow, QColor(0x0e, 0x0e, 0x10));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x78, 0xae, 0xf0));
  p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xe8));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x55));
  return p;
}

DesktopStyle::DesktopStyle(QObject* parent) : QObject(parent), light_(QGuiApplication::palette()) {}

void DesktopStyle::start(const QString& forced) {
  if (auto scheme = scheme_from_text(forced)) {
    apply(*scheme);
    return;
  }
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Any sender: naming the portal here would make Qt look up its owner
  // synchronously.
  bus.connect(QString(), kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
              SLOT(on_setting_changed(QString, QString, QDBusVariant)));
  auto call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                             QStringLiteral("Read"));
  call << kAppearance << kColorScheme;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    // No portal, or one without the setting: the default palette stays.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    if (auto scheme = scheme_from_portal(reply.arguments().constFirst())) apply(*scheme);
  });
}

void DesktopStyle::apply(ColorScheme scheme) {
  if (scheme == scheme_) return;
  scheme_ = scheme;
  QGuiApplication::setPalette(scheme == ColorScheme::dark ? dark_palette() : light_);
  Q_EMIT darkChanged();
}

void DesktopStyle::on_setting_changed(const QString& ns, const QString& key,
                                      const QDBusVariant& value) {
  if (ns != kAppearance || key != kColorScheme) return;
  if (auto scheme = scheme_from_portal(QVariant::fromValue(value))) apply(*scheme);
}

}  // namespace tolvena::app
