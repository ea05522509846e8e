#pragma once
// One presentation of the sign-in sheet, as seen by the browser engine: a
// fresh off-the-record profile (no cookies, cache or site data before, none
// kept after), the scans of its cookie store that capture the service's
// token, the sign-in page's load with its timeout, and the answer to
// certificate errors. The sheet's web views and pop-ups hand themselves in
// with `watch`; everything here runs on the main thread, and the only work
// that touches the disk (reading the trusted bundle) runs on a pool thread.

#include <QtQml/qqmlregistration.h>

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QtWebEngineQuick/QQuickWebEngineProfile>
#include <chrono>
#include <cstdint>
#include <map>

#include "capture.hpp"

namespace tolvena::signin {

class LoginCoordinator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickWebEngineProfile* profile READ profile CONSTANT)
  // The service's web origin: its "/signin" page is shown and its cookies
  // are captured. Set before `start`.
  Q_PROPERTY(QUrl webOrigin READ webOrigin WRITE setWebOrigin NOTIFY webOriginChanged)
  // A PEM file of authorities trusted besides the system's (a stand-in's);
  // empty for none.
  Q_PROPERTY(QString extraAuthorities READ extraAuthorities WRITE setExtraAuthorities NOTIFY
                 extraAuthoritiesChanged)
  Q_PROPERTY(QUrl signInUrl READ signInUrl NOTIFY webOriginChanged)
  Q_PROPERTY(bool captured READ captured NOTIFY capturedChanged)
  Q_PROPERTY(bool timedOut READ timedOut NOTIFY timedOutChanged)
  Q_PROPERTY(
      int loadTimeoutMs READ loadTimeoutMs WRITE setLoadTimeoutMs NOTIFY loadTimeoutMsChanged)

 public:
  static constexpr int kDefaultLoadTimeoutMs = 60'000;

  explicit LoginCoordinator(QObject* parent = nullptr);
  ~LoginCoordinator() override;

  QQuickWebEngineProfile* profile() const { return profile_; }
  QUrl webOrigin() const { return web_origin_; }
  void setWebOrigin(const QUrl& origin);
  QString extraAuthorities() const { return ca_bundle_path_; }
  void setExtraAuthorities(const QString& path);
  QUrl signInUrl() const { return sign_in_url_; }
  bool captured() const { return capture_.captured(); }
  bool timedOut() const { return timed_out_; }
  int loadTimeoutMs() const { return load_timeout_ms_; }
  void setLoadTimeoutMs(int ms);

  // Scans on every change a web view of this sheet reports (its address,
  // each navigation, each load) and answers its certificate errors.
  Q_INVOKABLE void watch(QObject* view);
  // The sheet's own view: watched, scanned once, and sent to the sign-in
  // page, which must finish loading within the timeout.
  Q_INVOKABLE void start(QObject* view);
  // Asks for a look through the cookies for the token (captured the first
  // time it is there). The look happens once the cookie store has been
  // quiet for a moment: the store announces the cookies of one answer one
  // at a time, and the capture must hold all of them, not just the first.
  Q_INVOKABLE void scan();

  // How long the store must be quiet before a scan, and the longest a
  // requested scan waits however busy it stays.
  static constexpr std::chrono::milliseconds kSettle{100};
  static constexpr std::chrono::milliseconds kMaxScanDelay{1000};

 signals:
  // The capture, once per sheet, from the event loop (never from inside a
  // browser callback, so the receiver may close the sheet at once): a
  // `tolvena::Credentials`, for the application's `AuthBridge.signIn` as it is.
  void tokenCaptured(const QVariant& credentials);
  void capturedChanged();
  void webOriginChanged();
  void extraAuthoritiesChanged();
  void timedOutChanged();
  void loadTimeoutMsChanged();

 private slots:
  void onCookieAdded(const QNetworkCookie& cookie);
  void onCookieRemoved(const QNetworkCookie& cookie);
  void onCertificateError(const QWebEngineCertificateError& error);
  void onMainLoadingChanged(const QWebEngineLoadingInfo& info);

 private:
  void onLoadTimeout();
  void request_scan(bool cookies_changed);
  void scan_now();

  QQuickWebEngineProfile* profile_;
  QUrl web_origin_;
  QUrl sign_in_url_;
  QString ca_bundle_path_;
  CookieMirror mirror_;
  TokenCapture capture_;
  QTimer scan_timer_;
  std::chrono::steady_clock::time_point first_request_;
  QPointer<QObject> main_view_;
  QTimer load_timer_;
  int load_timeout_ms_ = kDefaultLoadTimeoutMs;
  bool timed_out_ = false;
  // Certificate errors waiting for the bundle to be read and checked.
  std::map<std::uint64_t, QWebEngineCertificateError> pending_;
  std::uint64_t next_pending_ = 0;
};

}  // namespace tolvena::signin
