#pragma once
// The seek bar as the track's waveform: bars in the played colour up to the
// playhead and in a muted one after it. The bars are drawn into one picture
// on a worker thread when the track, the size or the palette changes; the
// scene graph shows that picture as two image nodes, and a position tick
// only moves the boundary between them.
//
// It seeks as a slider does: a press or drag anywhere, Left and Right by
// five seconds, Home to the start, End to five seconds before the end. Each
// asks through `seekRequested`; the position comes back through `position`.
// Assistive tools see a slider through the properties Qt's accessible items
// read (`value`, `minimumValue`, `maximumValue`, `stepSize`); setting the
// value seeks.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <atomic>
#include <memory>

#include "current_moments.hpp"
#include "waveform_image.hpp"
#include "weak_main.hpp"

namespace tolvena::app {

class WaveformBar : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      tolvena::app::CurrentMoments* moments READ moments WRITE setMoments NOTIFY momentsChanged)
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(QColor playedColor READ playedColor WRITE setPlayedColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor restColor READ restColor WRITE setRestColor NOTIFY colorsChanged)
  Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
  Q_PROPERTY(bool hovered READ hovered NOTIFY hoverChanged)
  Q_PROPERTY(double hoverX READ hoverX NOTIFY hoverChanged)
  Q_PROPERTY(double hoverMs READ hoverMs NOTIFY hoverChanged)
  // The bars of the current waveform at the current size are on screen.
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
  Q_PROPERTY(int barCount READ barCount NOTIFY readyChanged)
  // What Qt's accessible slider reads and writes.
  Q_PROPERTY(double value READ position WRITE requestSeek NOTIFY positionChanged)
  Q_PROPERTY(double minimumValue READ minimumValue CONSTANT)
  Q_PROPERTY(double maximumValue READ duration NOTIFY durationChanged)
  Q_PROPERTY(double stepSize READ stepSize CONSTANT)

 public:
  static constexpr double kStepMs = 5000;

  explicit WaveformBar(QQuickItem* parent = nullptr);
  ~WaveformBar() override;

  CurrentMoments* moments() const { return moments_; }
  void setMoments(CurrentMoments* moments);
  double position() const { return position_ms_; }
  void setPosition(double ms);
  double duration() const { return duration_ms_; }
  void setDuration(double ms);
  QColor playedColor() const { return played_; }
  void setPlayedColor(const QColor& c);
  QColor restColor() const { return rest_; }
  void setRestColor(const QColor& c);
  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }
  double hoverX() const { return hover_x_; }
  double hoverMs() const { return ms_at(hover_x_); }
  bool ready() const { return ready_; }
  int barCount() const { return bar_count_; }
  static double minimumValue() { return 0; }
  static double stepSize() { return kStepMs; }

  // Asks for a seek to `ms`, kept within the track; nothing without one.
  Q_INVOKABLE void requestSeek(double ms);

  // How many times the bars' picture was handed to the scene graph (each a
  // texture upload); a position tick must not add one.
  int textureBuilds() const { return texture_builds_.load(); }

 signals:
  void momentsChanged();
  void positionChanged();
  void durationChanged();
  void colorsChanged();
  void pressedChanged();
  void hoverChanged();
  void readyChanged();
  void seekRequested(double ms);
  // A press begins and its release ends a drag (the bridge's hold on the
  // shown position).
  void scrubStarted();
  void scrubEnded();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

 private:
  double ms_at(double x) const;
  void set_hover(bool hovered, double x);
  void seek_to_x(double x);
  void end_drag();
  // Starts drawing the bars for the current waveform and look on a worker,
  // unless a picture for them exists or is on its way.
  void render();
  void take_picture(std::uint64_t generation, QImage picture, int bars);
  WaveformLook look() const;

  QPointer<CurrentMoments> moments_;  // the bridge's, which outlives the window
  QMetaObject::Connection moments_changed_;
  Shared<Waveform> waveform_;
  double position_ms_ = 0;
  double duration_ms_ = 0;
  QColor played_{Qt::darkGray};
  QColor rest_{Qt::lightGray};
  bool pressed_ = false;
  bool hovered_ = false;
  double hover_x_ = 0;
  double dragged_ms_ = -1;  // the last seek of this drag

  // The picture drawn last and what it was drawn for.
  QImage picture_;
  WaveformLook picture_look_;
  bool picture_new_ = false;  // not yet on the scene graph
  bool ready_ = false;
  int bar_count_ = 0;
  // The newest drawing asked for; older ones arriving late are dropped.
  std::uint64_t generation_ = 0;
  WaveformLook asked_look_;
  Shared<Waveform> asked_waveform_;
  std::atomic<int> texture_builds_{0};
  std::shared_ptr<WeakMain> weak_;
};

}  // namespace tolvena::app
