// The C++ under the screens: the texts the player bar shows, when the views
// load, the light or dark palette, and the artwork images from the store.

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "artwork_images.hpp"
#include "desktop_style.hpp"
#include "format.hpp"
#include "qt_log.hpp"
#include "tolvena/core/artwork/artwork_store.hpp"
#include "tolvena/core/core.hpp"
#include "trackwire/testing/https_test_server.hpp"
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
  bool followingIdleAndEmpty() const override { return following_idle_empty_; }
  void refreshLibrary() override { log_->push_back(QStringLiteral("library")); }
  void refreshStream() override { log_->push_back(QStringLiteral("stream")); }
  void refreshLikes() override { log_->push_back(QStringLiteral("likes")); }
  void refreshReposts() override { log_->push_back(QStringLiteral("reposts")); }
  void refreshMe() override { log_->push_back(QStringLiteral("me")); }
  void refreshFollowing() override { log_->push_back(QStringLiteral("following")); }

  bool authed_ = false;
  bool stream_idle_empty_ = true;
  bool likes_idle_empty_ = true;
  bool following_idle_empty_ = true;

 private:
  QStringList* log_;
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

// Asks `images` for the picture at `url` at `size` and waits for the answer;
// null when none came.
std::unique_ptr<QQuickImageResponse> request_image(ArtworkImages& images, const QString& url,
                                                   QSize size) {
  std::unique_ptr<QQuickImageResponse> response(
      images.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(url)), size));
  bool finished = false;
  QObject context;
  QObject::connect(
      response.get(), &QQuickImageResponse::finished, &context, [&] { finished = true; },
      Qt::QueuedConnection);
  for (int waited_ms = 0; !finished && waited_ms < 30'000; waited_ms += 10) QTest::qWait(10);
  if (!finished) return nullptr;
  return response;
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
    QCOMPARE(log, (QStringList{"library", "stream", "likes", "reposts", "me", "following"}));

    log.clear();
    loads.sidebarShown();
    QCOMPARE(log, (QStringList{"library", "likes", "reposts", "me", "following"}));
  }

  void the_stream_and_following_load_when_shown_empty_and_signed_in_the_likes_whenever_empty() {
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
      targets->following_idle_empty_ = c.idle_empty;
      ViewLoads loads(std::move(targets));
      loads.streamShown();
      QCOMPARE(log.contains("stream"), c.stream_loads);
      loads.likesShown();
      QCOMPARE(log.contains("likes"), c.likes_load);
      loads.followingShown();
      QCOMPARE(log.contains("following"), c.stream_loads);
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
    DesktopStyle style;
    QSignalSpy changed(&style, &DesktopStyle::darkChanged);
    style.start(QStringLiteral("dark"));
    QVERIFY(style.dark());
    QCOMPARE(changed.count(), 1);
    style.apply(ColorScheme::light);
  }

  void the_desktop_preference_is_read_and_followed() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus");
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    FakePortal portal;
    QVERIFY(
        bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService("org.freedesktop.portal.Desktop"));

    DesktopStyle style;
    style.start(QString());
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

  void artwork_comes_from_the_store_decoded_to_cover_the_size_asked() {
    trackwire::testing::HttpsTestServer server;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    using trackwire::testing::RecordedRequest;
    using trackwire::testing::ScriptedResponse;
    server.on("GET", "/art-large.png", [body = png.toStdString()](const RecordedRequest&) {
      return ScriptedResponse::text(body, "image/png");
    });
    server.on("GET", "/page-large.png", [](const RecordedRequest&) {
      return ScriptedResponse::text("<html></html>", "image/png");
    });
    QTemporaryDir dir;
    tolvena::Environment env;
    env.cache_dir = dir.path().toStdString();
    env.ca_bundle = server.ca_file().string();
    ArtworkImages images(tolvena::ArtworkStore::create(tolvena::Core::create(env)));
    const auto url = QString::fromStdString(server.origin() + "/art-large.png");

    struct Case {
      QSize asked;
      QSize decoded;
    };
    // Scaled down to cover the box asked for, never up; any size when none is asked.
    for (const auto& c : {Case{{50, 50}, {100, 50}}, Case{{40, 0}, {40, 20}},
                          Case{{400, 400}, {200, 100}}, Case{{}, {200, 100}}}) {
      auto response = request_image(images, url, c.asked);
      QVERIFY(response);
      QCOMPARE(response->errorString(), QString());
      std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
      QVERIFY(texture);
      QCOMPARE(texture->image().size(), c.decoded);
      QCOMPARE(texture->image().pixelColor(0, 0), QColor(Qt::red));
    }
    // Downloaded once, for every size.
    QCOMPARE(server.requests("/art-large.png").size(), std::size_t{1});

    // What is no picture leaves the view its placeholder.
    auto failed = request_image(images, QString::fromStdString(server.origin() + "/page-large.png"),
                                {50, 50});
    QVERIFY(failed);
    QVERIFY(!failed->errorString().isEmpty());
    QVERIFY(!failed->textureFactory());
  }
};

QTEST_MAIN(ViewHelpersTest)
#include "view_helpers_test.moc"
