#include "artwork_images.hpp"

#include <stdlib.h>

#include <QFile>
#include <QImageReader>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "tolvena/core/artwork/artwork_store.hpp"
#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

class ArtworkResponse;

// What the work filling a response shares with it: Qt Quick may delete the
// response before the work ends (at exit), and cancels one it no longer wants.
struct Slot {
  std::mutex mutex;
  ArtworkResponse* response = nullptr;  // guarded by mutex; null once deleted
  std::atomic<bool> cancelled{false};
};

class ArtworkResponse final : public QQuickImageResponse {
 public:
  ArtworkResponse() { slot_->response = this; }
  ~ArtworkResponse() override {
    std::lock_guard lock(slot_->mutex);
    slot_->response = nullptr;
  }

  QQuickTextureFactory* textureFactory() const override {
    return image_.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image_);
  }
  QString errorString() const override { return error_; }
  // The download goes on (another view may want the picture); the decoding
  // is skipped.
  void cancel() override { slot_->cancelled = true; }

  const std::shared_ptr<Slot>& slot() const { return slot_; }

  // Called with the slot's lock held; Qt Quick takes the result on its own
  // thread once `finished` arrives there.
  void finish(QImage image, QString error) {
    image_ = std::move(image);
    error_ = std::move(error);
    Q_EMIT finished();
  }

 private:
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
  QImage image_;
  QString error_;
};

void finish(const std::shared_ptr<Slot>& slot, QImage image, QString error) {
  std::lock_guard lock(slot->mutex);
  if (slot->response) slot->response->finish(std::move(image), std::move(error));
}

// Decodes `file` at the size that covers `requested`, on Qt's thread pool.
void decode(std::shared_ptr<Slot> slot, QString file, QSize requested) {
  QThreadPool::globalInstance()->start([slot = std::move(slot), file, requested] {
    if (slot->cancelled) {
      finish(slot, {}, QStringLiteral("cancelled"));
      return;
    }
    QImageReader reader(file);
    const QSize size = decoded_size(reader.size(), requested);
    if (size.isValid()) reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) {
      finish(slot, {}, QStringLiteral("%1: %2").arg(file, reader.errorString()));
      return;
    }
    finish(slot, std::move(image), {});
  });
}

}  // namespace

QSize decoded_size(QSize original, QSize requested) {
  if (original.isEmpty()) return {};
  auto scale_of = [](int wanted, int has) {
    return wanted > 0 ? static_cast<double>(wanted) / has : 0.0;
  };
  const double width_scale = scale_of(requested.width(), original.width());
  const double height_scale = scale_of(requested.height(), original.height());
  // Covers the box asked for: the larger scale of the two sides given.
  const double scale = std::max(width_scale, height_scale);
  if (scale <= 0.0 || scale >= 1.0) return original;
  return QSize(std::max(1, qRound(original.width() * scale)),
               std::max(1, qRound(original.height() * scale)));
}

ArtworkImages::ArtworkImages(std::shared_ptr<ArtworkStore> store) : store_(std::move(store)) {}

QQuickImageResponse* ArtworkImages::requestImageResponse(const QString& id,
                                                         const QSize& requested_size) {
  auto* response = new ArtworkResponse();
  const std::string url = QUrl::fromPercentEncoding(id.toUtf8()).toStdString();
  // Asked once Qt Quick has connected to the response: the answer may come
  // before this function's caller gets to listen for it.
  QMetaObject::invokeMethod(
      response,
      [store = store_, slot = response->slot(), url, requested_size] {
        store->fetch(url, [slot, requested_size](Result<std::filesystem::path> file) {
          // The store has logged why; the view shows its placeholder.
          if (!file) {
            finish(slot, {}, QString::fromStdString(file.error().chain()));
            return;
          }
          decode(slot, QFile::decodeName(file->c_str()), requested_size);
        });
      },
      Qt::QueuedConnection);
  return response;
}

}  // namespace tolvena::app
