#include "qml_fixture.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include "app_model.hpp"
#include "tolvena/pal/testing/test_platform.hpp"

namespace tolvena::shelltest {
namespace {

std::shared_ptr<testing::RecordingPlayerBackend> backend() {
  return testing::last_player_backend();
}

std::uint64_t whole(double value) {
  return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// Tracks 1..count of a minute each, titled "{prefix} {n}".
TrackList numbered(int count, const std::string& prefix) {
  std::vector<TrackInfo> list;
  for (int i = 1; i <= count; ++i) {
    TrackInfo t;
    t.id = static_cast<std::uint64_t>(i);
    t.title = prefix + " " + std::to_string(i);
    t.artist = "Artist " + std::to_string(i);
    t.durationMs = 60'000;
    t.durationHuman = duration_human(t.durationMs);
    list.push_back(std::move(t));
  }
  return TrackList(std::move(list));
}

}  // namespace

PagedList::PagedList(QObject* parent)
    : QObject(parent),
      paging_(
          [this] {
            ++asks_;
            Q_EMIT asksChanged();
          },
          this),
      model_(&flags_, this, &paging_) {}

void PagedList::publish(int rows, bool has_more, bool loading, const QString& error) {
  const TrackList list = numbered(rows, "Streamed");
  model_.set_tracks(list, app::row_keys(list));
  MorePages more;
  if (has_more) more.next = "/stream?offset=" + std::to_string(rows);
  more.loading = loading;
  if (!error.isEmpty()) more.error = error.toStdString();
  paging_.store(more, false);
}

QmlFixture::QmlFixture(app::AppModel& app, QObject* parent) : QObject(parent), app_(app) {}

void QmlFixture::setQueue(int count, int start) {
  app_.playback()->play_tracks(numbered(count, "Queued"), static_cast<std::uint64_t>(start + 1));
}

void QmlFixture::playerTrack(double id, const QString& title, const QString& artist, double dur_ms,
                             bool preview) {
  TrackInfo t;
  t.id = whole(id);
  t.title = title.toStdString();
  t.artist = artist.toStdString();
  t.durationMs = whole(dur_ms);
  t.durationHuman = duration_human(t.durationMs);
  t.preview = preview;
  t.fullDurationMs = preview ? 4 * t.durationMs : t.durationMs;
  backend()->report(player_event::trackChanged{t});
  backend()->report(player_event::duration{t.durationMs});
}

void QmlFixture::playerPosition(double ms) {
  backend()->report(player_event::position{whole(ms)});
}

void QmlFixture::playerVolume(double volume) {
  backend()->report(player_event::volumeChanged{volume});
}

void QmlFixture::showError(const QString& message) {
  app_.showTransientError(message);
}

QStringList QmlFixture::backendCalls() const {
  QStringList out;
  for (const auto& call : backend()->calls()) {
    QString text = QString::fromStdString(call.op);
    if (call.op == "seek_ms") text += QLatin1Char(':') + QString::number(call.ms);
    if (call.op == "set_volume") text += QLatin1Char(':') + QString::number(call.volume);
    out.push_back(text);
  }
  return out;
}

QString QmlFixture::clipboardText() const {
  return QGuiApplication::clipboard()->text();
}

void QmlFixture::forgetOpenedUrls() {
  opened_.clear();
  Q_EMIT openedUrlsChanged();
}

void QmlFixture::openUrl(const QUrl& url) {
  opened_.push_back(url.toString());
  Q_EMIT openedUrlsChanged();
}

}  // namespace tolvena::shelltest
