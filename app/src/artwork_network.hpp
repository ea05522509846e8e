#pragma once
// Network access for the images QML shows (artwork, avatars): one kind of
// manager, made by the factory installed on the engine, that trusts the extra
// certificates of TOLVENA_CA_BUNDLE next to the system's (TLS stays fully
// verified) and keeps a bounded disk cache under $XDG_CACHE_HOME/tolvena.
// Qt Quick makes its managers on its image loading thread; nothing here runs
// on the main thread.

#include <QList>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QSslConfiguration>
#include <QString>

namespace tolvena::app {

// Where cached images live: "$XDG_CACHE_HOME/tolvena/images" (the desktop's
// cache location when the variable is unset).
QString image_cache_dir();

// The TLS settings every image request uses: the system's trusted
// authorities plus those in the PEM file named by TOLVENA_CA_BUNDLE, if any.
QSslConfiguration image_tls_configuration();

class ArtworkNetworkManager : public QNetworkAccessManager {
  Q_OBJECT

 public:
  ArtworkNetworkManager(const QString& cache_dir, qint64 cache_bytes, QSslConfiguration tls,
                        QObject* parent = nullptr);

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                               QIODevice* outgoing) override;

 private:
  QSslConfiguration tls_;
};

class ArtworkNetworkFactory : public QQmlNetworkAccessManagerFactory {
 public:
  // Old entries are evicted past this size.
  static constexpr qint64 kCacheBytes = 128LL * 1024 * 1024;

  // May be called from several threads at once.
  QNetworkAccessManager* create(QObject* parent) override;
};

}  // namespace tolvena::app
