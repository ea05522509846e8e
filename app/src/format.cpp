#include "format.hpp"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tolvena/pal/track_info.hpp"

namespace tolvena::app {

QString Format::timeLabel(double ms) {
  // Past about 292 million years the conversion would overflow; such a
  // position is as meaningless as a negative one.
  constexpr double kLargest = 9.2e18;
  const auto total_ms =
      std::isfinite(ms) && ms > 0 ? static_cast<std::uint64_t>(std::min(ms, kLargest)) : 0;
  return QString::fromStdString(duration_human(total_ms));
}

QString Format::volumeIcon(double volume) {
  if (!(volume > 0)) return QStringLiteral("audio-volume-muted");
  if (volume < 0.34) return QStringLiteral("audio-volume-low");
  if (volume < 0.67) return QStringLiteral("audio-volume-medium");
  return QStringLiteral("audio-volume-high");
}

double Format::sliderTo(double dur_ms) {
  return dur_ms >= 2 ? dur_ms : 1;
}

double Format::sliderValue(double pos_ms, double dur_ms) {
  if (!(dur_ms > 0) || !(pos_ms > 0)) return 0;
  return std::min(pos_ms, dur_ms);
}

bool Format::isUrl(const QString& text) {
  if (text.trimmed().isEmpty()) return false;
  const QUrl url(text, QUrl::StrictMode);
  // Addresses come from the service: only the web's schemes, never a local
  // file or a resource of the program's own.
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
         !url.host().isEmpty();
}

}  // namespace tolvena::app
