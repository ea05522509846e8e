/*
 * Drives one sign-in sheet inside a private, in-memory browser profile. It mirrors that profile's
 * cookie store through CookieMirror, batches scan requests from cookie and view events on a short
 * single-shot timer, and hands the mirror to TokenCapture. The credentials are emitted once,
 * queued onto the event loop. start loads the origin's /signin page into the main view and arms a
 * load timer: any load status past "started" stops it, and otherwise it stops the view and sets
 * timedOut. Certificate errors for an unknown authority are deferred, checked against the PEM
 * bundle on a pool thread and answered back on this object's thread; any other certificate error
 * is refused at once.
 */
#include "login_coordinator.hpp"

#include <QFile>
#include <QFuture>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSslCertificate>
#include <QWebEngineCookieStore>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "tolvena/user_agent.hpp"
#include "trust.hpp"

// Info is the default level, so the qCInfo scan and capture lines are shown.
Q_LOGGING_CATEGORY(lcSignIn, "tolvena.signin", QtInfoMsg)

namespace tolvena::signin {
namespace {

WebCookie to_web_cookie(const QNetworkCookie& cookie) {
  WebCookie out{.name = cookie.name().toStdString(),
                .value = cookie.value().toStdString(),
                .domain = cookie.domain().toStdString(),
                .path = cookie.path().toStdString()};
  // A session cookie leaves expires_ms empty; TokenCapture reads that as "no expiry".
  if (!cookie.isSessionCookie()) out.expires_ms = cookie.expirationDate().toMSecsSinceEpoch();
  return out;
}

// Runs on a pool thread: the bundle is read from disk there.
TrustVerdict check_chain(const QString& bundle_path, const std::vector<std::string>& chain,
                         const std::string& host) {
  QFile file(bundle_path);
  // An unreadable bundle gives an untrusted verdict with the file error as its reason, so the
  // certificate is refused.
  if (!file.open(QIODevice::ReadOnly)) {
    return {false,
            "cannot read " + bundle_path.toStdString() + ": " + file.errorString().toStdString()};
  }
  const QByteArray pem = file.readAll();
  return verify_server_chain(
      std::string_view(pem.constData(), static_cast<std::size_t>(pem.size())), chain, host);
}

}  // namespace

// capture_ starts with an empty host and is replaced by setWebOrigin in the body. profile_ has no
// Qt parent; the destructor frees it.
LoginCoordinator::LoginCoordinator(QObject* parent)
    : QObject(parent), profile_(new QQuickWebEngineProfile()), capture_({}) {
  // No storage name: a profile of its own in memory, gone with this sheet.
  profile_->setOffTheRecord(true);
  profile_->setHttpUserAgent(QString::fromLatin1(tolvena::kBrowserUserAgent));
  // Keeps QML's garbage collector from deleting the profile it reads through the profile property.
  QQmlEngine::setObjectOwnership(profile_, QQmlEngine::CppOwnership);

  // web_origin_ starts as an empty QUrl, so this call always passes the equality check and builds
  // sign_in_url_ and capture_.
  setWebOrigin(QUrl(QStringLiteral("https://soundcloud.com")));

  auto* store = profile_->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &LoginCoordinator::onCookieAdded);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &LoginCoordinator::onCookieRemoved);

  scan_timer_.setSingleShot(true);
  connect(&scan_timer_, &QTimer::timeout, this, &LoginCoordinator::scan_now);
  load_timer_.setSingleShot(true);
  // A coarse timer may fire 5% early: "did not load within 0.5 s" must hold.
  load_timer_.setTimerType(Qt::PreciseTimer);
  connect(&load_timer_, &QTimer::timeout, this, &LoginCoordinator::onLoadTimeout);
}

void LoginCoordinator::setWebOrigin(const QUrl& origin) {
  // An unchanged origin returns early, keeping a capture already made.
  if (origin == web_origin_) return;
  web_origin_ = origin;
  sign_in_url_ = origin;
  sign_in_url_.setPath(QStringLiteral("/signin"));
  // A new TokenCapture starts uncaptured, so setting another origin discards any earlier capture
  // state.
  capture_ = TokenCapture(origin.host().toStdString());
  if (capture_.host().empty()) {
    qCWarning(lcSignIn) << "the web origin" << origin.toString()
                        << "names no host: no token can be captured";
  }
  Q_EMIT webOriginChanged();
}

void LoginCoordinator::setExtraAuthorities(const QString& path) {
  if (path == ca_bundle_path_) return;
  ca_bundle_path_ = path;
  Q_EMIT extraAuthoritiesChanged();
}

LoginCoordinator::~LoginCoordinator() {
  // The sheet's web views may outlive this object by a moment while the
  // sheet is torn down; the engine wants its pages gone before their
  // profile, so the profile goes on the next turn of the event loop.
  profile_->cookieStore()->disconnect(this);
  profile_->deleteLater();
}

void LoginCoordinator::setLoadTimeoutMs(int ms) {
  if (ms == load_timeout_ms_) return;
  load_timeout_ms_ = ms;
  Q_EMIT loadTimeoutMsChanged();
}

void LoginCoordinator::watch(QObject* view) {
  if (!view) return;
  // String-based connects are needed because the view is only a QObject here. The && stops at the
  // first signal the object lacks, so such an object gets the warning and may keep only some of
  // the connections.
  const bool ok =
      connect(view, SIGNAL(urlChanged()), this, SLOT(scan())) &&
      connect(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this, SLOT(scan())) &&
      connect(view, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)), this,
              SLOT(scan())) &&
      connect(view, SIGNAL(certificateError(QWebEngineCertificateError)), this,
              SLOT(onCertificateError(QWebEngineCertificateError)));
  if (!ok) qCWarning(lcSignIn) << "not a web view:" << view;
}

void LoginCoordinator::start(QObject* view) {
  if (!view) return;
  main_view_ = view;
  watch(view);
  connect(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this,
          SLOT(onMainLoadingChanged(QWebEngineLoadingInfo)));
  // The mirror is checked at once, before navigating, in case the token is already there.
  scan_now();
  timed_out_ = false;
  // The timer starts before the address is set, so the load's own status changes find it running.
  load_timer_.start(load_timeout_ms_);
  view->setProperty("url", sign_in_url_);
}

void LoginCoordinator::scan() {
  request_scan(false);
}

void LoginCoordinator::request_scan(bool cookies_changed) {
  // After the capture every request is ignored, and no timer is started.
  if (capture_.captured()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!scan_timer_.isActive()) {
    first_request_ = now;
  } else if (!cookies_changed) {
    return;  // one is due already
  }
  // A new cookie restarts the quiet period, up to the longest wait.
  const auto left =
      kMaxScanDelay - std::chrono::duration_cast<std::chrono::milliseconds>(now - first_request_);
  // The first request waits kSettle (1000 - 0 ms clamps to 100). A cookie 950 ms after that first
  // request restarts the timer with 50 ms. After 1200 ms it clamps to 0, so the scan runs on the
  // next timer turn.
  scan_timer_.start(std::clamp(left, std::chrono::milliseconds(0), kSettle));
}

void LoginCoordinator::scan_now() {
  // Stopping here makes a direct call from start cancel any pending timer; the next request then
  // opens a fresh window with a new first_request_.
  scan_timer_.stop();
  auto result = capture_.scan(mirror_.cookies());
  for (const auto& line : result.log_lines)
    qCInfo(lcSignIn).noquote() << QString::fromStdString(line);
  if (!result.capture) return;

  // capturedChanged goes out directly, while tokenCaptured is queued; the lambda holds its own
  // copy of the QVariant.
  Q_EMIT capturedChanged();
  const QVariant credentials = QVariant::fromValue(std::move(*result.capture));
  QMetaObject::invokeMethod(
      this, [this, credentials] { Q_EMIT tokenCaptured(credentials); }, Qt::QueuedConnection);
}

void LoginCoordinator::onCookieAdded(const QNetworkCookie& cookie) {
  mirror_.add(to_web_cookie(cookie));
  request_scan(true);
}

void LoginCoordinator::onCookieRemoved(const QNetworkCookie& cookie) {
  // A removal never requests a scan: it cannot bring a token in.
  mirror_.remove(to_web_cookie(cookie));
}

void LoginCoordinator::onCertificateError(const QWebEngineCertificateError& reported) {
  // A copy, because defer, accept and reject are not callable through the const reference; the
  // copy is also what pending_ keeps.
  QWebEngineCertificateError error = reported;
  const QString host = error.url().host();
  // Only an authority the browser does not know can be vouched for by the
  // bundle; an expired, revoked or misnamed certificate is refused as a
  // browser would refuse it.
  if (ca_bundle_path_.isEmpty() ||
      error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid ||
      !error.isOverridable()) {
    qCWarning(lcSignIn).noquote() << "refused the certificate of" << host << "-"
                                  << error.description();
    error.rejectCertificate();
    return;
  }

  error.defer();
  std::vector<std::string> chain;
  for (const auto& cert : error.certificateChain()) chain.push_back(cert.toDer().toStdString());
  // Ids start at 1 and only grow, so each deferred error has its own key.
  const auto id = ++next_pending_;
  pending_.emplace(id, error);
  QtConcurrent::run(check_chain, ca_bundle_path_, std::move(chain), host.toStdString())
      .then(this, [this, id, host](const TrustVerdict& verdict) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;
        if (verdict.trusted) {
          qCInfo(lcSignIn).noquote()
              << "trusted the certificate of" << host << "through" << ca_bundle_path_;
          it->second.acceptCertificate();
        } else {
          qCWarning(lcSignIn).noquote() << "refused the certificate of" << host << "-"
                                        << QString::fromStdString(verdict.reason);
          it->second.rejectCertificate();
        }
        pending_.erase(it);
      });
}

void LoginCoordinator::onMainLoadingChanged(const QWebEngineLoadingInfo& info) {
  // Succeeded, failed and stopped loads all count as finished, so only a load that never gets past
  // "started" times out.
  if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) load_timer_.stop();
}

void LoginCoordinator::onLoadTimeout() {
  qCWarning(lcSignIn).noquote() << "the sign-in page did not load within"
                                << load_timeout_ms_ / 1000.0 << "s:" << sign_in_url_.toString();
  // main_view_ is a QPointer, so a view already destroyed is not called.
  if (main_view_) QMetaObject::invokeMethod(main_view_, "stop");
  timed_out_ = true;
  Q_EMIT timedOutChanged();
}

}  // namespace tolvena::signin
