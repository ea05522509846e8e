// The capture rule without a browser: which cookies belong to the service,
// what one scan finds and logs, that a sheet captures once, and how the
// store's repeated notifications are folded into one cookie each.

#include "capture.hpp"

#include <QTest>

using namespace tolvena::signin;
using tolvena::CookieRecord;

namespace {

// A time on a whole second, so adding 999 tests that the fraction is dropped, and dividing by 1000
// is exact.
constexpr qint64 kMar1Noon_ms = 1'740'830'400'000;  // 2025-03-01T12:00:00Z

// By default a session cookie at path "/". The path comes last here, although the struct declares
// it before the expiry.
WebCookie cookie(std::string name, std::string value, std::string domain,
                 std::optional<std::int64_t> expires_ms = std::nullopt, std::string path = "/") {
  return {std::move(name), std::move(value), std::move(domain), std::move(path), expires_ms};
}

// CookieRecord's domain is optional, so a missing one prints as an empty name after '@'.
QString names_of(const std::vector<CookieRecord>& cookies) {
  QStringList names;
  for (const auto& c : cookies)
    names << QString::fromStdString(c.name + "@" + c.domain.value_or(""));
  return names.join(' ');
}

}  // namespace

// Lets std::vector<WebCookie> serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<WebCookie>)

class CaptureTest : public QObject {
  Q_OBJECT

 private slots:
  void belongsToService_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("belongs");
    QTest::newRow("the host") << "soundcloud.com"
                              << "soundcloud.com" << true;
    QTest::newRow("domain cookie") << ".soundcloud.com"
                                   << "soundcloud.com" << true;
    QTest::newRow("subdomain") << "api-auth.soundcloud.com"
                               << "soundcloud.com" << true;
    QTest::newRow("dotted subdomain") << ".secure.soundcloud.com"
                                      << "soundcloud.com" << true;
    QTest::newRow("case") << "Secure.SoundCloud.COM"
                          << "soundcloud.com" << true;
    // Same length test as the real rule: the character just before the host-sized suffix is not a
    // dot, so this is refused.
    QTest::newRow("name merely ends with the host") << "evilsoundcloud.com"
                                                    << "soundcloud.com" << false;
    // The leading dot is removed first, so this is judged exactly like the row above.
    QTest::newRow("dotted look-alike") << ".evilsoundcloud.com"
                                       << "soundcloud.com" << false;
    QTest::newRow("host as a prefix") << "soundcloud.com.evil.net"
                                      << "soundcloud.com" << false;
    // Shorter than the host, so it is neither equal nor a subdomain.
    QTest::newRow("parent domain") << "com"
                                   << "soundcloud.com" << false;
    QTest::newRow("unrelated") << "example.org"
                               << "soundcloud.com" << false;
    // Neither equal to the host nor longer than it, so refused.
    QTest::newRow("empty domain") << ""
                                  << "soundcloud.com" << false;
    QTest::newRow("no host configured") << "soundcloud.com"
                                        << "" << false;
    QTest::newRow("loopback address") << "127.0.0.1"
                                      << "127.0.0.1" << true;
    QTest::newRow("other address") << "127.0.0.11"
                                   << "127.0.0.1" << false;
    // The domain's brackets are removed before comparing; the host has none to remove.
    QTest::newRow("IPv6 in brackets") << "[::1]"
                                      << "::1" << true;
  }
  void belongsToService() {
    QFETCH(QString, domain);
    QFETCH(QString, host);
    QFETCH(bool, belongs);
    QCOMPARE(belongs_to_service(domain.toStdString(), host.toStdString()), belongs);
  }

  void rfc3339_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00Z";
    QTest::newRow("whole second") << kMar1Noon_ms << "2025-03-01T12:00:00Z";
    QTest::newRow("fraction dropped") << kMar1Noon_ms + 999 << "2025-03-01T12:00:00Z";
    // Floors, not truncates: -1500 ms becomes -2 s, giving a time two seconds before the epoch.
    QTest::newRow("before the epoch") << qint64(-1500) << "1969-12-31T23:59:58Z";
    // Checks that year_month_day counts the leap day on its own.
    QTest::newRow("leap day") << qint64(951'825'600'000) << "2000-02-29T12:00:00Z";
  }
  void rfc3339() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(format_rfc3339_utc(ms)), text);
  }

  // One scan over the cookies as the store returns them.
  void scan_data() {
    QTest::addColumn<std::vector<WebCookie>>("cookies");
    QTest::addColumn<QString>("captured");  // name@domain of each captured cookie, in order
    QTest::addColumn<QString>("token");     // empty: nothing captured
    QTest::addColumn<QVariant>("expires");  // RFC 3339 text, or null
    QTest::addColumn<QString>("scanLine");

    // All three cookies belong: a domain cookie, a subdomain and the bare host. The captured list
    // keeps the given order; the log line lists the names sorted; the expiry text comes from
    // kMar1Noon_ms.
    QTest::newRow("service and subdomain cookies")
        << std::vector<WebCookie>{cookie("sc_anonymous_id", "a1", ".soundcloud.com", kMar1Noon_ms),
                                  cookie("oauth_token", "tok", "secure.soundcloud.com",
                                         kMar1Noon_ms),
                                  cookie("connect_session", "s", "soundcloud.com")}
        << "sc_anonymous_id@.soundcloud.com oauth_token@secure.soundcloud.com "
           "connect_session@soundcloud.com"
        << "tok" << QVariant("2025-03-01T12:00:00Z")
        << "[login] scan: 3 soundcloud cookies (connect_session,oauth_token,sc_anonymous_id); "
           "has_oauth=yes";
    // Neither oauth_token cookie passes belongs_to_service, so only sclocale is kept and the line
    // reads has_oauth=no.
    QTest::newRow("look-alike and unrelated sites are not the service")
        << std::vector<WebCookie>{cookie("oauth_token", "stolen", "evilsoundcloud.com"),
                                  cookie("oauth_token", "other", ".example.org"),
                                  cookie("sclocale", "en", "soundcloud.com")}
        << "sclocale@soundcloud.com"
        << "" << QVariant() << "[login] scan: 1 soundcloud cookies (sclocale); has_oauth=no";
    // A cookie with an empty value is skipped before it is recorded, so the empty oauth_token
    // neither counts nor captures.
    QTest::newRow("empty values are neither captured nor counted")
        << std::vector<WebCookie>{cookie("sc_pending_action", "", "soundcloud.com"),
                                  cookie("oauth_token", "", "soundcloud.com"),
                                  cookie("sclocale", "en", "soundcloud.com")}
        << "sclocale@soundcloud.com"
        << "" << QVariant() << "[login] scan: 1 soundcloud cookies (sclocale); has_oauth=no";
    QTest::newRow("a session token has no expiry")
        << std::vector<WebCookie>{cookie("oauth_token", "tok", "soundcloud.com")}
        << "oauth_token@soundcloud.com"
        << "tok" << QVariant::fromValue(nullptr)
        << "[login] scan: 1 soundcloud cookies (oauth_token); has_oauth=yes";
    // The second cookie replaces the token, and its missing expiry also clears the first cookie's
    // expiry. Both cookies are still recorded, so the name appears twice in the log.
    QTest::newRow("a later token cookie replaces an earlier one")
        << std::vector<WebCookie>{cookie("oauth_token", "first", "soundcloud.com", kMar1Noon_ms),
                                  cookie("oauth_token", "second", ".soundcloud.com", std::nullopt,
                                         "/connect")}
        << "oauth_token@soundcloud.com oauth_token@.soundcloud.com"
        << "second" << QVariant::fromValue(nullptr)
        << "[login] scan: 2 soundcloud cookies (oauth_token,oauth_token); has_oauth=yes";
    // Even an empty list yields the scan line, with empty parentheses.
    QTest::newRow("no cookies") << std::vector<WebCookie>{} << ""
                                << "" << QVariant()
                                << "[login] scan: 0 soundcloud cookies (); has_oauth=no";
  }
  void scan() {
    QFETCH(std::vector<WebCookie>, cookies);
    QFETCH(QString, captured);
    QFETCH(QString, token);
    QFETCH(QVariant, expires);
    QFETCH(QString, scanLine);

    // A fresh capture per row, so no row inherits a latched state.
    TokenCapture capture("soundcloud.com");
    const auto result = capture.scan(cookies);
    QVERIFY(!result.log_lines.empty());
    QCOMPARE(QString::fromStdString(result.log_lines.front()), scanLine);
    // An empty expected token means nothing is captured: exactly one log line, and the capture is
    // not latched.
    if (token.isEmpty()) {
      QVERIFY(!result.capture);
      QCOMPARE(result.log_lines.size(), 1u);
      QVERIFY(!capture.captured());
      return;
    }
    QVERIFY(result.capture);
    QCOMPARE(QString::fromStdString(result.capture->token), token);
    QCOMPARE(names_of(result.capture->cookies), captured);
    if (expires.isNull()) {
      QVERIFY(!result.capture->expiresRfc3339);
    } else {
      QCOMPARE(QString::fromStdString(result.capture->expiresRfc3339.value_or("")),
               expires.toString());
    }
    // On capture a second line follows, and its count equals the number of records in the
    // credentials.
    QCOMPARE(result.log_lines.size(), 2u);
    QCOMPARE(QString::fromStdString(result.log_lines[1]),
             QStringLiteral("[login] captured oauth_token + %1 cookies")
                 .arg(result.capture->cookies.size()));
  }

  // Every field of a captured cookie is copied, the expiry in whole seconds
  // toward zero.
  void capturedFields() {
    TokenCapture capture("soundcloud.com");
    const std::vector<WebCookie> cookies = {
        cookie("oauth_token", "2-29-abc", ".soundcloud.com", kMar1Noon_ms + 999, "/"),
        cookie("old", "x", "soundcloud.com", -1500, "/path"),
        cookie("connect_session", "s", "soundcloud.com"),
    };
    const auto result = capture.scan(cookies);
    QVERIFY(result.capture);
    const std::vector<CookieRecord> expected = {
        {"oauth_token", "2-29-abc", ".soundcloud.com", "/", kMar1Noon_ms / 1000},
        {"old", "x", "soundcloud.com", "/path", -1},
        {"connect_session", "s", "soundcloud.com", "/", std::nullopt},
    };
    QVERIFY(result.capture->cookies == expected);
  }

  // Scans keep coming after the token is set (the store, the navigation, the
  // address): only the first captures, and the rest stay silent.
  void capturesOnce() {
    TokenCapture capture("soundcloud.com");
    std::vector<WebCookie> cookies = {cookie("sclocale", "en", "soundcloud.com")};
    // The first scan finds no token, so it neither captures nor latches.
    QVERIFY(!capture.scan(cookies).capture);
    cookies.push_back(cookie("oauth_token", "tok", "soundcloud.com"));
    QVERIFY(capture.scan(cookies).capture);
    QVERIFY(capture.captured());
    cookies.push_back(cookie("oauth_token", "newer", ".soundcloud.com"));
    // Even a newer token yields nothing and logs nothing once the capture has latched.
    for (int i = 0; i < 3; ++i) {
      const auto later = capture.scan(cookies);
      QVERIFY(!later.capture);
      QVERIFY(later.log_lines.empty());
    }
  }

  void mirrorKeepsOneCookiePerNameDomainAndPath() {
    CookieMirror mirror;
    const auto session = cookie("connect_session", "s1", "soundcloud.com");
    mirror.add(session);
    // The same key again replaces in place, so the count stays at one.
    mirror.add(session);  // an HttpOnly cookie is announced twice
    mirror.add(cookie("sclocale", "en", "soundcloud.com"));
    mirror.add(cookie("connect_session", "s1", "soundcloud.com", std::nullopt, "/other"));
    mirror.add(cookie("connect_session", "s1", ".soundcloud.com"));
    // One for the repeated cookie, plus sclocale, plus the "/other" path, plus the leading-dot
    // domain, which differs from the bare one: four.
    QCOMPARE(mirror.cookies().size(), 4u);

    // A new value replaces the old one where it stood.
    mirror.add(cookie("connect_session", "s2", "soundcloud.com"));
    QCOMPARE(mirror.cookies().size(), 4u);
    // The replaced cookie keeps the first slot it took.
    QCOMPARE(mirror.cookies().front().value, "s2");

    TokenCapture capture("soundcloud.com");
    mirror.add(cookie("oauth_token", "tok", "soundcloud.com"));
    const auto result = capture.scan(mirror.cookies());
    QVERIFY(result.capture);
    // The four mirrored cookies plus the token: five records.
    QCOMPARE(result.capture->cookies.size(), 5u);
  }

  void mirrorRemovesOnlyWhatIsNamed() {
    CookieMirror mirror;
    // The store replaces a cookie by reporting the old one removed; if that
    // report comes after the new value, the new value stays.
    mirror.add(cookie("oauth_token", "new", "soundcloud.com"));
    // The key matches but the value differs, so nothing is removed.
    mirror.remove(cookie("oauth_token", "old", "soundcloud.com"));
    QCOMPARE(mirror.cookies().size(), 1u);
    // The value matches but the path differs, so nothing is removed.
    mirror.remove(cookie("oauth_token", "new", "soundcloud.com", std::nullopt, "/other"));
    QCOMPARE(mirror.cookies().size(), 1u);
    // Name, domain, path and value all match, so the cookie goes.
    mirror.remove(cookie("oauth_token", "new", "soundcloud.com"));
    QVERIFY(mirror.cookies().empty());
  }
};

// No QApplication is created: the tests need no event loop or GUI.
QTEST_APPLESS_MAIN(CaptureTest)
#include "capture_test.moc"
