#pragma once
// The window's artwork and avatars: "image://artwork/<percent-encoded URL>"
// asks the core's artwork store for the picture's file (downloaded once,
// kept on disk) and decodes it on Qt's thread pool, scaled down to the size
// asked for. Nothing here runs on the main thread; Qt Quick asks on its image
// loading thread.

#include <QQuickAsyncImageProvider>
#include <QString>
#include <filesystem>
#include <memory>

#include "tolvena/environment.hpp"

namespace tolvena {
class ArtworkStore;
}

namespace tolvena::app {

class ArtworkImages : public QQuickAsyncImageProvider {
 public:
  // The provider's name in "image://artwork/...".
  static constexpr const char* kName = "artwork";

  explicit ArtworkImages(std::shared_ptr<ArtworkStore> store);

  QQuickImageResponse* requestImageResponse(const QString& id,
                                            const QSize& requested_size) override;

 private:
  std::shared_ptr<ArtworkStore> store_;
};

// The size to decode an image of `original` size at so that it covers
// `requested` (either side 0 or less: that side is free), never larger than
// the original; the original when nothing is asked.
QSize decoded_size(QSize original, QSize requested);

}  // namespace tolvena::app
