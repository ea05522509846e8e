// Signing in through the real browser engine on the stand-in's real sign-in
// page over HTTPS on loopback, with the application's own model behind the
// sheet: the form and the pop-up each capture once and sign the user in,
// closing captures nothing, every sheet starts with an empty cookie store,
// a server the bundle does not vouch for is refused, and a page that never
// loads times out.
//
// The sheet is hosted as the main window hosts it (host/), so the lines the
// main window uses are the ones tested here.

#include <QtQml/qqmlextensionplugin.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <boost/json.hpp>
#include <set>

#include "app_model.hpp"
#include "shell_env.hpp"
#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/standin/testing/standin_process.hpp"
#include "trackwire/testing/https_test_server.hpp"

Q_IMPORT_QML_PLUGIN(TolvenaPlugin)

using namespace tolvena;
using tolvena::standin::testing::StandinProcess;

namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.6 Safari/605.1.15";
constexpr int kPageMs = 30'000;  // a page load, generous for a loaded CI machine

// The sign-in module's log lines.
QStringList g_signin_log;
QtMessageHandler g_previous_handler = nullptr;
void record_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category && QByteArrayView(context.category) == "tolvena.signin") {
    g_signin_log << message;
  }
  if (g_previous_handler) g_previous_handler(type, context, message);
}
qsizetype log_lines_starting(const QString& prefix) {
  return std::count_if(g_signin_log.begin(), g_signin_log.end(),
                       [&](const QString& line) { return line.startsWith(prefix); });
}

boost::json::value parse(const std::string& text) {
  return boost::json::parse(text);
}

}  // namespace

// Receives what a page's script returned.
class ScriptResult : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void deliver(const QVariant& v) {
    value = v;
    done = true;
  }
  QVariant value;
  bool done = false;
};

// Every load a web view reports.
class LoadLog : public QObject {
  Q_OBJECT
 public slots:
  void record(const QWebEngineLoadingInfo& info) { loads.push_back(info); }

 public:
  bool finished() const {
    return !loads.empty() && loads.back().status() != QWebEngineLoadingInfo::LoadStartedStatus;
  }
  std::vector<QWebEngineLoadingInfo> loads;
};

class SignInFlowTest : public QObject {
  Q_OBJECT

  struct Sheet {
    QQuickWindow* window = nullptr;
    QObject* sheet = nullptr;
    QObject* view = nullptr;
    QObject* coordinator = nullptr;
  };

  std::unique_ptr<QTemporaryDir> state_dir_;
  std::unique_ptr<StandinProcess> standin_;
  std::unique_ptr<shelltest::ShellEnv> env_;
  std::unique_ptr<app::AppModel> app_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* host_ = nullptr;

  QObject* loader() const { return host_->property("signIn").value<QObject*>(); }
  QObject* loaded() const { return loader()->property("item").value<QObject*>(); }

  // A sheet of its own, outside the window, made with `properties`.
  std::unique_ptr<QObject> make_sheet(const QVariantMap& properties) {
    QQmlComponent component(engine_.get());
    component.setData("import Tolvena.SignIn\nLoginSheet {}", QUrl());
    std::unique_ptr<QObject> sheet(component.createWithInitialProperties(properties));
    if (!sheet) qWarning() << component.errorString();
    return sheet;
  }

  // Sets App.showLogin, as the menu's "Sign in" does, and finds the sheet.
  Sheet open_sheet() {
    app_->setShowLogin(true);
    Sheet s;
    s.sheet = loaded();
    if (!s.sheet) return s;
    s.window = host_;
    s.view = s.sheet->property("webView").value<QObject*>();
    s.coordinator = s.sheet->property("coordinator").value<QObject*>();
    return s;
  }

  // Until the page at `path` has loaded and `probe` (a script) is true of
  // it. The address is set before the load starts, so it alone says nothing.
  bool wait_page(QObject* view, const QString& path, const QString& probe) {
    return QTest::qWaitFor(
        [&] {
          return !view->property("loading").toBool() &&
                 view->property("url").toUrl().path() == path && run_js(view, probe).toBool();
        },
        kPageMs);
  }
  bool wait_form(QObject* view, const QString& path) {
    return wait_page(view, path, "!!document.getElementById('password')");
  }

  QVariant run_js(QObject* view, const QString& script) {
    // Owned here; a late answer after a timeout lands in a live object.
    auto* sink = new ScriptResult;
    sink->setParent(this);
    QJSValue make = engine_->evaluate(QStringLiteral("(function(s){ return r => s.deliver(r) })"));
    QJSValue callback = make.call({engine_->newQObject(sink)});
    QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script),
                              Q_ARG(QJSValue, callback));
    if (!QTest::qWaitFor([&] { return sink->done; }, kPageMs)) return QStringLiteral("<no answer>");
    return sink->value;
  }

  void sign_in_on_page(QObject* view, const QString& email) {
    run_js(view, QStringLiteral("document.getElementById('email').value = '%1';"
                                "document.getElementById('password').value = 'any password';"
                                "document.querySelector('button.primary').click(); true")
                     .arg(email));
  }

  // The cookies the last request for `path` on the web origin carried, as
  // the stand-in received them; empty when it carried none.
  std::string cookies_sent_with_last(const std::string& path) const {
    const auto log = parse(standin_->admin("GET", "/requests?origin=web"));
    std::string cookies = "<no request>";
    for (const auto& r : log.at("requests").as_array()) {
      if (r.at("path") != path.c_str()) continue;
      cookies.clear();
      for (const auto& [name, value] : r.at("headers").as_object()) {
        if (QByteArray::fromStdString(std::string(name)).toLower() == "cookie") {
          cookies = std::string(value.as_string());
        }
      }
    }
    return cookies;
  }

  std::int64_t tokens_issued() const {
    return parse(standin_->admin("GET", "/")).at("tokens").to_number<std::int64_t>();
  }

  // One capture, of a token the stand-in issued, with its expiry and every
  // cookie the stand-in sets; the app is signed in with it.
  void check_capture(const QSignalSpy& captured, std::int64_t tokens_before) {
    QCOMPARE(captured.count(), 1);
    // One typed value, as the application receives it.
    QCOMPARE(captured.at(0).at(0).metaType(), QMetaType::fromType<Credentials>());
    const auto credentials = captured.at(0).at(0).value<Credentials>();
    const QString token = QString::fromStdString(credentials.token);
    QVERIFY(!token.isEmpty());
    QCOMPARE(tokens_issued(), tokens_before + 1);

    std::map<std::string, CookieRecord> by_name;
    for (const auto& c : credentials.cookies) {
      QCOMPARE(c.domain.value_or(""), std::string("127.0.0.1"));
      QCOMPARE(c.path.value_or(""), std::string("/"));
      QVERIFY(!c.value.empty());
      QVERIFY2(by_name.emplace(c.name, c).second, "a cookie twice");
    }
    QCOMPARE(by_name.size(), 4u);  // the stand-in's emptied sc_pending_action is left out
    for (const char* name : {"oauth_token", "sc_anonymous_id", "connect_session", "sclocale"}) {
      QVERIFY2(by_name.contains(name), name);
    }
    QCOMPARE(by_name["oauth_token"].value, credentials.token);
    QVERIFY(!by_name["connect_session"].expires);  // a session cookie
    const qint64 token_expires_s = by_name["oauth_token"].expires.value_or(0);
    const qint64 year_s = 365 * 86'400;
    QVERIFY(qAbs(token_expires_s - QDateTime::currentSecsSinceEpoch() - year_s) < 120);
    QCOMPARE(QString::fromStdString(credentials.expiresRfc3339.value_or("")),
             QDateTime::fromSecsSinceEpoch(token_expires_s, Qt::UTC).toString(Qt::ISODate));
    QCOMPARE(log_lines_starting("[login] captured oauth_token + 4 cookies"), 1);

    // The shell stored it and is signed in: the token works on the API.
    QTRY_VERIFY_WITH_TIMEOUT(app_->auth()->authed(), 10'000);
    QCOMPARE(QString::fromStdString(
                 auth::CredentialStore(make_keychain_backend({})).load_token().value_or("")),
             token);
    QCOMPARE(auth::CredentialStore(make_keychain_backend({})).load_cookies().size(), 4u);
    app_->auth()->refreshMe();
    const auto me = parse(standin_->admin("GET", "/catalogue")).at("me").at("username");
    QTRY_COMPARE_WITH_TIMEOUT(app_->auth()->username(),
                              QString::fromStdString(std::string(me.as_string())), 10'000);
  }

  static QQuickWindow* popup_window() {
    for (auto* w : QGuiApplication::topLevelWindows()) {
      if (w->title() == QStringLiteral("Sign in") && w->isVisible()) {
        return qobject_cast<QQuickWindow*>(w);
      }
    }
    return nullptr;
  }
  static QObject* popup_view(QQuickWindow* popup) {
    return popup->property("webView").value<QObject*>();
  }

  // A visible item showing `text`, anywhere in the window's items (the
  // sheet is in the window's overlay).
  static QQuickItem* item_with_text(QQuickWindow* window, const QString& text,
                                    const char* kind = "QQuickItem") {
    std::vector<QQuickItem*> todo{window->contentItem()};
    while (!todo.empty()) {
      QQuickItem* item = todo.back();
      todo.pop_back();
      if (!item->isVisible()) continue;
      if (item->inherits(kind) && item->property("text").toString() == text) return item;
      // A page's items belong to the browser engine, built without the type
      // information the sanitizers check calls against.
      if (item->inherits("QQuickWebEngineView")) continue;
      for (auto* child : item->childItems()) todo.push_back(child);
    }
    return nullptr;
  }

  void sign_out() {
    app_->signOut();
    QTRY_VERIFY_WITH_TIMEOUT(!app_->auth()->authed(), 10'000);
  }

 private slots:
  void initTestCase() {
    g_previous_handler = qInstallMessageHandler(record_message);
    state_dir_ = std::make_unique<QTemporaryDir>();
    standin_ = std::make_unique<StandinProcess>(STANDIN_PATH, state_dir_->path().toStdString());
    standin_->export_client_env();
    env_ = std::make_unique<shelltest::ShellEnv>();
    app_ = std::make_unique<app::AppModel>(Environment::read());
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral(SIGNIN_QML_ROOT));
    qmlRegisterSingletonInstance("Tolvena", 1, 0, "App", app_.get());
    engine_->load(QUrl::fromLocalFile(QStringLiteral(SIGNIN_HOST_DIR "/Host.qml")));
    QCOMPARE(engine_->rootObjects().size(), 1);
    host_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().front());
    QVERIFY(host_);
    // Keys go to the active window, as they do for a person.
    host_->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(host_));
  }

  void init() {
    g_signin_log.clear();
    standin_->export_client_env();
    QVERIFY(!app_->showLogin());
    QVERIFY(!app_->auth()->authed());
  }

  void cleanup() {
    app_->setShowLogin(false);
    if (app_->auth()->authed()) sign_out();
    standin_->admin("DELETE", "/faults");
  }

  void cleanupTestCase() {
    engine_.reset();
    app_.reset();
    // The profiles go on the event loop's next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The form: any email and password; the stand-in sets the token cookie and
  // its others on the answer. Then signing out and in again, without a
  // restart, starts from a signed-out page.
  void formSignInCapturesOnce() {
    const auto tokens_before = tokens_issued();
    Sheet s = open_sheet();
    QVERIFY(s.sheet);
    QCOMPARE(s.sheet->property("implicitWidth").toInt(), 1000);
    QCOMPARE(s.sheet->property("implicitHeight").toInt(), 720);
    QVERIFY(item_with_text(s.window, "Sign in to SoundCloud"));
    QVERIFY(wait_form(s.view, "/signin"));
    QCOMPARE(run_js(s.view, "navigator.userAgent").toString(), QString(kUserAgent));

    QSignalSpy captured(s.sheet, SIGNAL(captured(QVariant)));
    sign_in_on_page(s.view, "ada@example.org");
    QTRY_VERIFY_WITH_TIMEOUT(!app_->showLogin(), kPageMs);
    QVERIFY(!loaded());  // the sheet closed
    check_capture(captured, tokens_before);
    if (QTest::currentTestFailed()) return;
    QVERIFY(log_lines_starting("[login] scan: ") >= 1);
    // What the main window does once signed in: the stream fills.
    app_->stream()->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(app_->stream()->tracks()->rowCount() > 0, 20'000);

    // The page was asked for as the service's own browser would.
    const auto requests = parse(standin_->admin("GET", "/requests?origin=web")).at("requests");
    bool seen_signin = false;
    for (const auto& r : requests.as_array()) {
      if (r.at("path") != "/signin" || r.at("method") != "GET") continue;
      seen_signin = true;
      QCOMPARE(QString::fromStdString(std::string(r.at("headers").at("User-Agent").as_string())),
               QString(kUserAgent));
    }
    QVERIFY(seen_signin);

    // Signed out and back in, in the same run: the new sheet knows nothing
    // of the last one.
    sign_out();
    g_signin_log.clear();
    s = open_sheet();
    QVERIFY(s.sheet);
    QVERIFY(wait_form(s.view, "/signin"));
    s.view->setProperty("url", QUrl(app_->signInOrigin().toString() + "/"));
    QVERIFY(wait_page(s.view, "/", "document.body.innerText.includes('to hear your stream')"));
    QCOMPARE(run_js(s.view, "document.cookie").toString(), QString());
    QCOMPARE(cookies_sent_with_last("/"), std::string());

    QSignalSpy again(s.sheet, SIGNAL(captured(QVariant)));
    s.view->setProperty("url", QUrl(app_->signInOrigin().toString() + "/signin"));
    QVERIFY(wait_form(s.view, "/signin"));
    sign_in_on_page(s.view, "ada@example.org");
    QTRY_VERIFY_WITH_TIMEOUT(!app_->showLogin(), kPageMs);
    check_capture(again, tokens_before + 1);
    if (QTest::currentTestFailed()) return;
    QVERIFY(again.at(0).at(0).value<Credentials>().token !=
            captured.at(0).at(0).value<Credentials>().token);
  }

  // "Continue with Google" opens the provider's page in a window of its own
  // that shares the sheet's cookies; the token it receives is captured.
  void popupSignInCapturesOnce() {
    const auto tokens_before = tokens_issued();
    Sheet s = open_sheet();
    QVERIFY(s.sheet);
    QVERIFY(wait_form(s.view, "/signin"));
    QSignalSpy captured(s.sheet, SIGNAL(captured(QVariant)));

    // A window opened without a size, closed again by its page.
    run_js(s.view, "window.open('/signin/popup', 'plain'); true");
    QTRY_VERIFY_WITH_TIMEOUT(popup_window(), kPageMs);
    QQuickWindow* plain = popup_window();
    QCOMPARE(plain->size(), QSize(600, 700));
    QCOMPARE(s.sheet->property("popups").toList().size(), 1);
    QObject* plain_view = popup_view(plain);
    QVERIFY(plain_view);
    QVERIFY(wait_form(plain_view, "/signin/popup"));
    run_js(plain_view, "window.close(); true");
    QTRY_VERIFY_WITH_TIMEOUT(!popup_window(), kPageMs);
    QTRY_COMPARE(s.sheet->property("popups").toList().size(), 0);

    run_js(s.view, "document.getElementById('google').click(); true");
    QTRY_VERIFY_WITH_TIMEOUT(popup_window(), kPageMs);
    QQuickWindow* popup = popup_window();
    QCOMPARE(popup->size(), QSize(500, 640));  // as the page asked
    QCOMPARE(popup->transientParent(), host_);
    QObject* view = popup_view(popup);
    QVERIFY(wait_form(view, "/signin/popup"));
    QCOMPARE(popup->property("profile").value<QObject*>(),
             s.coordinator->property("profile").value<QObject*>());

    sign_in_on_page(view, "grace@example.org");
    QTRY_VERIFY_WITH_TIMEOUT(!app_->showLogin(), kPageMs);
    check_capture(captured, tokens_before);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY(!popup_window());  // gone with the sheet
  }

  // Leaving without signing in sends nothing, whichever way the sheet is
  // closed, and what the page had stored is gone when it opens again.
  void closingCapturesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Close, pressed through accessibility") << "press";
    QTest::newRow("Close, clicked") << "click";
    QTest::newRow("Escape while the page has focus") << "escape";
  }
  void closingCapturesNothing() {
    QFETCH(QString, how);
    const auto tokens_before = tokens_issued();
    Sheet s = open_sheet();
    QVERIFY(s.sheet);
    QVERIFY(wait_form(s.view, "/signin"));
    QCOMPARE(run_js(s.view, "document.cookie = 'draft=1; max-age=3600; path=/'; document.cookie")
                 .toString(),
             QString("draft=1"));
    QSignalSpy captured(s.sheet, SIGNAL(captured(QVariant)));

    QQuickItem* close = item_with_text(s.window, "Close", "QQuickAbstractButton");
    QVERIFY(close);
    if (how == "press") {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(close);
      QVERIFY(a11y && a11y->actionInterface());
      QCOMPARE(a11y->text(QAccessible::Name), QString("Close"));
      a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else if (how == "click") {
      QTest::mouseClick(
          s.window, Qt::LeftButton, {},
          close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    } else if (how == "escape") {
      // Earlier pop-ups may have taken the focus; nothing hands it back offscreen.
      s.window->requestActivate();
      QVERIFY(QTest::qWaitForWindowActive(s.window));
      QMetaObject::invokeMethod(s.view, "forceActiveFocus");
      QTRY_VERIFY(s.view->property("activeFocus").toBool());
      QTest::keyClick(s.window, Qt::Key_Escape);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!app_->showLogin(), 5'000);
    QTRY_VERIFY(!loaded());
    QTest::qWait(200);
    QCOMPARE(captured.count(), 0);
    QVERIFY(!app_->auth()->authed());
    QVERIFY(!auth::CredentialStore(make_keychain_backend({})).load_token());
    QCOMPARE(tokens_issued(), tokens_before);
    QCOMPARE(log_lines_starting("[login] captured"), 0);

    s = open_sheet();
    QVERIFY(s.sheet);
    QVERIFY(wait_form(s.view, "/signin"));
    QCOMPARE(run_js(s.view, "document.cookie").toString(), QString());
    QCOMPARE(cookies_sent_with_last("/signin"), std::string());
  }

  // The stand-in's bundle vouches for the stand-in only: a server whose
  // certificate chains elsewhere is refused like a browser refuses it.
  void certificateTrust_data() {
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<bool>("loads");
    QTest::newRow("the server's own authority") << "server" << true;
    QTest::newRow("another authority's bundle") << "standin" << false;
    QTest::newRow("no bundle") << "none" << false;
  }
  void certificateTrust() {
    QFETCH(QString, bundle);
    QFETCH(bool, loads);
    trackwire::testing::HttpsTestServer server;
    server.on("GET", "/signin", [](const trackwire::testing::RecordedRequest&) {
      return trackwire::testing::ScriptedResponse::text(
          "<!DOCTYPE html><title>Sign in</title><p>elsewhere</p>", "text/html");
    });
    QString extra;
    if (bundle == "server") {
      extra = QString::fromStdString(server.ca_file().string());
    } else if (bundle == "standin") {
      extra = app_->extraAuthorities();
    }

    LoadLog log;
    auto sheet = make_sheet({{"webOrigin", QUrl(QString::fromStdString(server.origin()))},
                             {"extraAuthorities", extra}});
    QVERIFY(sheet);
    Sheet s{.sheet = sheet.get(), .view = sheet->property("webView").value<QObject*>()};
    QVERIFY(QObject::connect(s.view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), &log,
                             SLOT(record(QWebEngineLoadingInfo))));
    QVERIFY(QTest::qWaitFor([&] { return log.finished(); }, kPageMs));
    const auto& last = log.loads.back();
    if (loads) {
      QCOMPARE(last.status(), QWebEngineLoadingInfo::LoadSucceededStatus);
      QCOMPARE(server.requests("/signin").size(), 1u);
    } else {
      QCOMPARE(last.status(), QWebEngineLoadingInfo::LoadFailedStatus);
      QCOMPARE(last.errorDomain(), QWebEngineLoadingInfo::CertificateErrorDomain);
      QVERIFY(server.requests("/signin").empty());
      QVERIFY(log_lines_starting("refused the certificate of 127.0.0.1") >= 1);
    }
  }

  // A sign-in page that does not answer in time is stopped and the sheet
  // says so.
  void slowPageTimesOut() {
    standin_->admin("POST", "/faults",
                    R"({"kind":"delay","origin":"web","method":"GET","path":"/signin",)"
                    R"("delay_ms":5000,"count":1})");
    // The sheet starts its page (and the timeout) as it is made.
    QElapsedTimer since_open;
    since_open.start();
    auto sheet = make_sheet({{"webOrigin", app_->signInOrigin()},
                             {"extraAuthorities", app_->extraAuthorities()},
                             {"loadTimeout", 500}});
    QVERIFY(sheet);
    auto* coordinator = sheet->property("coordinator").value<QObject*>();
    auto* view = sheet->property("webView").value<QObject*>();
    QVERIFY(!coordinator->property("timedOut").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(coordinator->property("timedOut").toBool(), 4'000);
    QVERIFY(since_open.elapsed() >= 500);
    QTRY_VERIFY(!view->property("loading").toBool());
    QCOMPARE(log_lines_starting("the sign-in page did not load within 0.5 s"), 1);
    // The late answer is not shown: the load was stopped.
    QTest::qWait(5'000 - since_open.elapsed() + 500);
    QCOMPARE(run_js(view, "!!document.getElementById('password')").toBool(), false);
  }
};

int main(int argc, char** argv) {
  // As the program does: the browser engine shares Qt Quick's graphics
  // contexts, and as root (CI) it runs without its sandbox.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  SignInFlowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "signin_flow_test.moc"
