#pragma once
// The seek bar's waveform as one picture: bars a device pixel apart, the
// number of bars following the width. The upper half of the picture holds
// the bars in the played colour and the lower half the same bars in the
// other colour, so that one texture shows both sides of the playhead.
// Pure: made on a worker thread, once per track, size and palette.

#include <QColor>
#include <QImage>
#include <QSize>

#include "tolvena/core/playback/track_moments.hpp"

namespace tolvena::app {

struct WaveformLook {
  QSize size_px;  // the bar in device pixels
  qreal dpr = 1;  // device pixels per logical pixel
  QColor played;
  QColor rest;
  friend bool operator==(const WaveformLook&, const WaveformLook&) = default;
};

// Bars 2 logical pixels wide with 1 pixel between them, in whole device pixels.
struct BarSpacing {
  int bar_px = 2;
  int gap_px = 1;
  static BarSpacing at(qreal dpr);
  // How many bars fit in `width_px` device pixels.
  int count(int width_px) const;
};

// A null image for an empty waveform or an empty size.
QImage render_waveform(const Waveform& waveform, const WaveformLook& look);

}  // namespace tolvena::app
