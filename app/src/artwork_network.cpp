/*
 * Makes the network managers that QML's image loading uses. Each manager copies every request it
 * is given, puts one fixed TLS configuration on the copy, and for GET requests asks for the disk
 * cache's copy over the network's. The factory builds each manager from the cache directory, the
 * size limit and a TLS configuration that it works out again on every call, so managers share only
 * the directory on disk.
 */
#include "artwork_network.hpp"

#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QStandardPaths>

#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_app::artwork");
  return log;
}

}  // namespace

QString image_cache_dir() {
  // GenericCacheLocation honours XDG_CACHE_HOME and falls back to ~/.cache.
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/tolvena/images");
}

QSslConfiguration image_tls_configuration() {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // An unset or empty variable leaves Qt's default configuration as it is.
  const QString bundle = qEnvironmentVariable("TOLVENA_CA_BUNDLE");
  if (bundle.isEmpty()) return tls;
  const auto extra = QSslCertificate::fromPath(bundle, QSsl::Pem);
  // A missing file, or one with no PEM certificate, logs a warning and falls back to the defaults
  // rather than failing the request.
  if (extra.isEmpty()) {
    logger()->warn("TOLVENA_CA_BUNDLE {}: no PEM certificate read", bundle.toStdString());
    return tls;
  }
  // Adds to the default list rather than replacing it, so the system's authorities stay trusted.
  tls.addCaCertificates(extra);
  return tls;
}

ArtworkNetworkManager::ArtworkNetworkManager(const QString& cache_dir, qint64 cache_bytes,
                                             QSslConfiguration tls, QObject* parent)
    : QNetworkAccessManager(parent), tls_(std::move(tls)) {
  // Parented to this manager, so the cache is deleted along with it.
  auto* cache = new QNetworkDiskCache(this);
  cache->setCacheDirectory(cache_dir);
  cache->setMaximumCacheSize(cache_bytes);
  setCache(cache);
}

QNetworkReply* ArtworkNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                    QIODevice* outgoing) {
  // The incoming request is const, so the TLS settings and cache attribute go on a copy.
  QNetworkRequest changed(request);
  changed.setSslConfiguration(tls_);
  // Artwork addresses name one rendition for good: a cached copy is as good
  // as a fresh one, whatever the server said about freshness.
  if (op == GetOperation) {
    // PreferCache loads a cached entry even when it has expired, and uses the network only when no
    // entry exists.
    changed.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  }
  return QNetworkAccessManager::createRequest(op, changed, outgoing);
}

QNetworkAccessManager* ArtworkNetworkFactory::create(QObject* parent) {
  // Reads the environment variable and the PEM file again on every call, and keeps no state of its
  // own between calls.
  return new ArtworkNetworkManager(image_cache_dir(), kCacheBytes, image_tls_configuration(),
                                   parent);
}

}  // namespace tolvena::app
