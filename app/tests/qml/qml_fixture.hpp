#pragma once
// What the QML tests reach besides the application: the recording audio
// backend (to play events into the player and read the calls it got), the
// queue, the transient error, the clipboard and the addresses handed to the
// desktop. QML sees it as `Fixture` from `TolvenaTest`, and makes lists that
// grow as `PagedList`.

#include <QObject>
#include <QStringList>
#include <QUrl>

#include "paging_bridge.hpp"
#include "track_flags.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {
class AppModel;
}

namespace tolvena::shelltest {

// A list that grows, as the stream's bridge makes it, with the view model's
// next-page commands counted in `asks`.
class PagedList : public QObject {
  Q_OBJECT
  Q_PROPERTY(tolvena::app::TrackListModel* model READ model CONSTANT)
  Q_PROPERTY(int asks READ asks NOTIFY asksChanged)

 public:
  explicit PagedList(QObject* parent = nullptr);

  app::TrackListModel* model() { return &model_; }
  int asks() const { return asks_; }

  // The view model publishes tracks 1..rows, with a next page or none,
  // whether it is on its way, and why the last one failed ("" when it did
  // not); stored as the bridge stores it.
  Q_INVOKABLE void publish(int rows, bool has_more, bool loading, const QString& error);

 signals:
  void asksChanged();

 private:
  app::TrackFlags flags_;
  app::PagingBridge paging_;
  app::TrackListModel model_;
  int asks_ = 0;
};

class QmlFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)

 public:
  explicit QmlFixture(app::AppModel& app, QObject* parent = nullptr);

  QStringList openedUrls() const { return opened_; }

  // The queue becomes tracks 1..count, at `start` (none for count 0).
  Q_INVOKABLE void setQueue(int count, int start);
  // The audio system reports a track, its duration, a position, a volume.
  Q_INVOKABLE void playerTrack(double id, const QString& title, const QString& artist,
                               double dur_ms, bool preview = false);
  Q_INVOKABLE void playerPosition(double ms);
  Q_INVOKABLE void playerVolume(double volume);
  Q_INVOKABLE void showError(const QString& message);
  // The calls the audio backend got, as "op" or "op:argument", oldest first.
  Q_INVOKABLE QStringList backendCalls() const;
  Q_INVOKABLE QString clipboardText() const;
  Q_INVOKABLE void forgetOpenedUrls();

 public slots:
  // The desktop's URL handler, installed for http and https.
  void openUrl(const QUrl& url);

 signals:
  void openedUrlsChanged();

 private:
  app::AppModel& app_;
  QStringList opened_;
};

}  // namespace tolvena::shelltest
