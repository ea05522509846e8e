#include "waveform_image.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tolvena::app {

BarSpacing BarSpacing::at(qreal dpr) {
  const qreal scale = std::isfinite(dpr) && dpr > 0 ? dpr : 1;
  return {std::max(1, static_cast<int>(std::lround(2 * scale))),
          std::max(1, static_cast<int>(std::lround(scale)))};
}

int BarSpacing::count(int width_px) const {
  // n bars take n * bar + (n - 1) * gap pixels.
  return width_px < bar_px ? 0 : (width_px + gap_px) / (bar_px + gap_px);
}

QImage render_waveform(const Waveform& waveform, const WaveformLook& look) {
  const int width = look.size_px.width();
  const int height = look.size_px.height();
  const BarSpacing spacing = BarSpacing::at(look.dpr);
  const int bars = spacing.count(width);
  if (waveform.empty() || bars <= 0 || height <= 0) return {};
  const std::vector<float> heights = waveform.reduce(static_cast<std::size_t>(bars));

  QImage image(width, 2 * height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Silence still shows as a line, so that the bar reads as one bar.
  const int floor_px = std::max(1, static_cast<int>(std::lround(look.dpr)));
  for (int i = 0; i < static_cast<int>(heights.size()); ++i) {
    const int h = std::clamp(static_cast<int>(std::lround(heights[static_cast<std::size_t>(i)] *
                                                          static_cast<float>(height))),
                             floor_px, height);
    const int x = i * (spacing.bar_px + spacing.gap_px);
    // Bars stand on the lower edge, where the comments sit.
    painter.fillRect(x, height - h, spacing.bar_px, h, look.played);
    painter.fillRect(x, 2 * height - h, spacing.bar_px, h, look.rest);
  }
  painter.end();
  return image;
}

}  // namespace tolvena::app
