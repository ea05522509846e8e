#pragma once
// What the QML tests reach besides the application: the recording audio
// backend (to play events into the player and read the calls it got), the
// queue, the transient error, the clipboard and the addresses handed to the
// desktop. QML sees it as `Fixture` from `TolvenaTest`.

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace tolvena::app {
class AppModel;
}

namespace tolvena::shelltest {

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
