// The C++ under the screens: the texts the player bar shows, when the views
// load, the light or dark palette, and the image network's trust and cache.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <limits>

#include "artwork_network.hpp"
#include "desktop_style.hpp"
#include "format.hpp"
#include "qt_log.hpp"
#include "tolvena/standin/tls.hpp"
#include "view_loads.hpp"

using namespace tolvena::app;

namespace {

// Records what the loads send; `authed` and the list states are set by the test.
class RecordingTargets final : public LoadTargets {
 public:
  explicit RecordingTargets(QStringList* log) : log_(log) {}
  bool authed() const override { return authed_; }
  bool streamIdleAndEmpty() const override { return stream_idle_empty_; }
  bool likesIdleAndEmpty() const override { return likes_idle_empty_; }
  void refreshLibrary() override { log_->push_back(QStringLiteral("library")); }
  void refreshStream() override { log_->push_back(QStringLiteral("stream")); }
  void refreshLikes() override { log_->push_back(QStringLiteral("likes")); }
  void refreshReposts() override { log_->push_back(QStringLiteral("reposts")); }
  void refreshMe() override { log_->push_back(QStringLiteral("me")); }

  bool authed_ = false;
  bool stream_idle_empty_ = true;
  bool likes_idle_empty_ = true;

 private:
  QStringList* log_;
};

// An HTTPS server on loopback that answers every request with one small image.
class ImageServer : public QObject {
 public:
  ImageServer(const tolvena::standin::TlsFiles& files, QByteArray body) : body_(std::move(body)) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const auto chain = QSslCertificate::fromPath(QString::fromStdString(files.cert_chain.string()));
    QFile key_file(QString::fromStdString(files.key.string()));
    key_file.open(QIODevice::ReadOnly);
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(QSslKey(&key_file, QSsl::Ec));  // the stand-in makes P-256 keys
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
          request_ += socket->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          request_.clear();
          ++served_;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\nCache-Control: max-age=60\r\n\r\n" +
                        body_);
        });
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }
  QString url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  int served() const { return served_; }

 private:
  QSslServer server_;
  QByteArray body_;
  QByteArray request_;
  int served_ = 0;
};

// The freedesktop settings portal, reduced to the one setting, on a bus
// connection of its own.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  uint scheme = 1;

 public slots:
  // Read answers the setting's variant inside the reply's own variant.
  QDBusVariant Read(const QString& ns, const QString& key) {
    if (ns != "org.freedesktop.appearance" || key != "color-scheme") return {};
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
  }

 signals:
  void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
};

QNetworkReply* get(QNetworkAccessManager& manager, const QString& url) {
  auto* reply = manager.get(QNetworkRequest(QUrl(url)));
  QSignalSpy done(reply, &QNetworkReply::finished);
  if (!reply->isFinished()) done.wait(10'000);
  return reply;
}

}  // namespace

class ViewHelpersTest : public QObject {
  Q_OBJECT

 private slots:
  void time_labels_always_show_hours() {
    const struct {
      double ms;
      const char* text;
    } cases[] = {
        {0, "00:00:00"},         {999, "00:00:00"},          {75'000, "00:01:15"},
        {3'725'000, "01:02:05"}, {3'599'999, "00:59:59"},    {360'000'000, "100:00:00"},
        {-5'000, "00:00:00"},    {std::nan(""), "00:00:00"}, {1e300, "2555555555555:33:20"},
    };
    for (const auto& c : cases) {
      QCOMPARE(Format::timeLabel(c.ms), QString::fromLatin1(c.text));
    }
  }

  void volume_icon_steps_at_a_third_and_two_thirds() {
    const struct {
      double volume;
      const char* icon;
    } cases[] = {
        {-0.2, "audio-volume-muted"},         {0.0, "audio-volume-muted"},
        {0.001, "audio-volume-low"},          {0.3399, "audio-volume-low"},
        {0.34, "audio-volume-medium"},        {0.6699, "audio-volume-medium"},
        {0.67, "audio-volume-high"},          {1.0, "audio-volume-high"},
        {std::nan(""), "audio-volume-muted"},
    };
    for (const auto& c : cases) {
      QCOMPARE(Format::volumeIcon(c.volume), QString::fromLatin1(c.icon));
    }
  }

  void the_position_slider_never_has_an_empty_range_or_runs_past_the_end() {
    const struct {
      double pos, dur, to, value;
    } cases[] = {
        {0, 0, 1, 0},
        {500, 0, 1, 0},
        {500, 1, 1, 1},
        {1, 2, 2, 1},
        {4'000, 3'000, 3'000, 3'000},
        {1'500, 3'000, 3'000, 1'500},
    };
    for (const auto& c : cases) {
      QCOMPARE(Format::sliderTo(c.dur), c.to);
      QCOMPARE(Format::sliderValue(c.pos, c.dur), c.value);
    }
  }

  void only_web_addresses_are_urls() {
    const struct {
      const char* text;
      bool url;
    } cases[] = {
        {"https://i1.sndcdn.com/artworks-000-large.jpg", true},
        {"http://127.0.0.1:8080/a.jpg", true},
        {"", false},
        {"   ", false},
        {"artworks-000-large.jpg", false},
        {"/images/a.jpg", false},
        {"https://exa mple.com/a", false},
        {"not a url", false},
        // From the service, never trusted to name what is not on the web.
        {"file:///home/listener/.ssh/id_ed25519", false},
        {"qrc:/Tolvena/icons/app.svg", false},
        {"ftp://example.com/a.jpg", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"HTTPS://I1.SNDCDN.COM/a.jpg", true},
        {"https:///a.jpg", false},
    };
    for (const auto& c : cases) {
      QVERIFY2(Format::isUrl(QString::fromLatin1(c.text)) == c.url, c.text);
    }
  }

  // Qt 6.4's warnings about itself go to debug; every other warning stays one.
  void only_qt_s_own_noise_is_quieted() {
    const struct {
      QtMsgType type;
      const char* text;
      QtMsgType logged;
    } cases[] = {
        {QtWarningMsg,
         "QWebEngineLoadingInfo is neither a QObject, nor default- and copy-constructible. You "
         "should not use it as a QML type.",
         QtDebugMsg},
        {QtWarningMsg,
         "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once.",
         QtDebugMsg},
        // The same words about a type of ours would be a fault of ours.
        {QtWarningMsg,
         "tolvena::app::TrackRow is neither a QObject, nor default- and copy-constructible. You "
         "should not use it as a QML type.",
         QtWarningMsg},
        {QtWarningMsg,
         "qrc:/Tolvena/qml/TrackRow.qml:19:5: Required property blocked was not "
         "initialized",
         QtWarningMsg},
        {QtCriticalMsg,
         "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once.",
         QtCriticalMsg},
        {QtInfoMsg, "anything", QtInfoMsg},
    };
    for (const auto& c : cases) {
      QCOMPARE(logged_type(c.type, QString::fromLatin1(c.text)), c.logged);
    }
  }

  void the_sidebar_loads_once_per_sign_in_and_on_show_only_while_signed_in() {
    QStringList log;
    auto targets = std::make_unique<RecordingTargets>(&log);
    auto* t = targets.get();
    ViewLoads loads(std::move(targets));

    loads.sidebarShown();  // signed out: nothing
    loads.authChanged(false);
    QCOMPARE(log, QStringList());

    t->authed_ = true;
    loads.authChanged(true);
    QCOMPARE(log, (QStringList{"library", "stream", "likes", "reposts", "me"}));

    log.clear();
    loads.sidebarShown();
    QCOMPARE(log, (QStringList{"library", "likes", "reposts", "me"}));
  }

  void the_stream_loads_when_shown_empty_and_signed_in_the_likes_whenever_empty() {
    const struct {
      bool authed, idle_empty;
      bool stream_loads, likes_load;
    } cases[] = {
        {false, true, false, true},
        {true, true, true, true},
        {true, false, false, false},
        {false, false, false, false},
    };
    for (const auto& c : cases) {
      QStringList log;
      auto targets = std::make_unique<RecordingTargets>(&log);
      targets->authed_ = c.authed;
      targets->stream_idle_empty_ = c.idle_empty;
      targets->likes_idle_empty_ = c.idle_empty;
      ViewLoads loads(std::move(targets));
      loads.streamShown();
      QCOMPARE(log.contains("stream"), c.stream_loads);
      loads.likesShown();
      QCOMPARE(log.contains("likes"), c.likes_load);
    }
  }

  void the_colour_scheme_comes_from_the_override_or_the_portal() {
    QCOMPARE(scheme_from_text(" Dark "), std::optional(ColorScheme::dark));
    QCOMPARE(scheme_from_text("light"), std::optional(ColorScheme::light));
    QCOMPARE(scheme_from_text("solarized"), std::nullopt);
    QCOMPARE(scheme_from_text(""), std::nullopt);

    const auto once = [](QVariant v) {
      return QVariant::fromValue(QDBusVariant(v));
    };
    QCOMPARE(scheme_from_portal(once(1u)), std::optional(ColorScheme::dark));
    QCOMPARE(scheme_from_portal(once(once(1u))), std::optional(ColorScheme::dark));
    QCOMPARE(scheme_from_portal(once(once(0u))), std::optional(ColorScheme::light));
    QCOMPARE(scheme_from_portal(once(2u)), std::optional(ColorScheme::light));
    QCOMPARE(scheme_from_portal(once(7u)), std::nullopt);
    QCOMPARE(scheme_from_portal(once(QStringLiteral("dark"))), std::nullopt);
    QCOMPARE(scheme_from_portal(QVariant()), std::nullopt);
  }

  void dark_and_back_restores_the_palette_of_the_start() {
    const QPalette start = QGuiApplication::palette();
    DesktopStyle style;
    style.apply(ColorScheme::dark);
    QVERIFY(style.dark());
    QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.3);
    QVERIFY(QGuiApplication::palette().color(QPalette::WindowText).lightnessF() > 0.8);
    style.apply(ColorScheme::light);
    QVERIFY(!style.dark());
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), start.color(QPalette::Window));
  }

  void the_override_wins_over_the_desktop() {
    qputenv("TOLVENA_COLOR_SCHEME", "dark");
    DesktopStyle style;
    QSignalSpy changed(&style, &DesktopStyle::darkChanged);
    style.start();
    QVERIFY(style.dark());
    QCOMPARE(changed.count(), 1);
    style.apply(ColorScheme::light);
    qunsetenv("TOLVENA_COLOR_SCHEME");
  }

  void the_desktop_preference_is_read_and_followed() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus");
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    FakePortal portal;
    QVERIFY(
        bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService("org.freedesktop.portal.Desktop"));

    qunsetenv("TOLVENA_COLOR_SCHEME");
    DesktopStyle style;
    style.start();
    QVERIFY(!style.dark());  // the answer comes later, never while start waits
    QTRY_VERIFY(style.dark());

    const auto change = [&](const QString& ns, uint value) {
      auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                               "org.freedesktop.portal.Settings", "SettingChanged");
      signal << ns << QStringLiteral("color-scheme")
             << QVariant::fromValue(QDBusVariant(QVariant(value)));
      QVERIFY(bus.send(signal));
    };
    QSignalSpy changes(&style, &DesktopStyle::darkChanged);
    change("org.gnome.desktop.interface", 0);  // another namespace: ignored
    change("org.freedesktop.appearance", 1);   // dark, as it is: no change
    change("org.freedesktop.appearance", 0);
    QTRY_VERIFY(!style.dark());
    // The signals arrive in order: had the first been followed, dark would
    // have gone and come back before the last one.
    QCOMPARE(changes.count(), 1);
    change("org.freedesktop.appearance", 1);
    QTRY_VERIFY(style.dark());

    style.apply(ColorScheme::light);
    bus.unregisterService("org.freedesktop.portal.Desktop");
    QDBusConnection::disconnectFromBus("fake-portal");
  }

  void images_trust_the_extra_bundle_and_come_back_from_the_disk_cache() {
    QTemporaryDir dir;
    const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    QVERIFY(QDir().mkpath(dir.path() + "/tls"));
    auto files = tolvena::standin::ensure_tls(dir.path().toStdString() + "/tls", {}, now_s);
    QVERIFY2(files.has_value(), files ? "" : files.error().what().c_str());
    ImageServer server(*files, QByteArray("\x89PNG fake image bytes", 21));

    qputenv("TOLVENA_CA_BUNDLE", QByteArray::fromStdString(files->ca_bundle.string()));
    const QString cache_dir = dir.path() + "/cache";
    {
      ArtworkNetworkManager manager(cache_dir, 1 << 20, image_tls_configuration());
      std::unique_ptr<QNetworkReply> first(get(manager, server.url("/a.png")));
      QCOMPARE(first->error(), QNetworkReply::NoError);
      QCOMPARE(first->readAll().size(), 21);
      QVERIFY(!QDir(cache_dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
    {
      // A new manager (another run of the program) finds it on disk.
      ArtworkNetworkManager manager(cache_dir, 1 << 20, image_tls_configuration());
      std::unique_ptr<QNetworkReply> again(get(manager, server.url("/a.png")));
      QCOMPARE(again->error(), QNetworkReply::NoError);
      QVERIFY(again->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
      QCOMPARE(server.served(), 1);
    }

    // Without the bundle the stand-in's authority is unknown: refused.
    qunsetenv("TOLVENA_CA_BUNDLE");
    ArtworkNetworkManager strict(dir.path() + "/other-cache", 1 << 20, image_tls_configuration());
    std::unique_ptr<QNetworkReply> refused(get(strict, server.url("/b.png")));
    QCOMPARE(refused->error(), QNetworkReply::SslHandshakeFailedError);
  }

  void the_factory_caches_under_xdg_cache_home_with_a_size_cap() {
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    ArtworkNetworkFactory factory;
    std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
    auto* cache = qobject_cast<QNetworkDiskCache*>(manager->cache());
    QVERIFY(cache);
    QCOMPARE(cache->cacheDirectory(), dir.path() + "/tolvena/images/");
    QCOMPARE(cache->maximumCacheSize(), ArtworkNetworkFactory::kCacheBytes);
  }
};

QTEST_MAIN(ViewHelpersTest)
#include "view_helpers_test.moc"
