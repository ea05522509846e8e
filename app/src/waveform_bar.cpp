#include "waveform_bar.hpp"

#include <QAccessible>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace tolvena::app {
namespace {

// The bars' texture and the two halves of the bar that show it: the played
// part (the picture's upper half) and the rest (its lower half).
class BarsNode final : public QSGNode {
 public:
  BarsNode(QSGImageNode* played_node, QSGImageNode* rest_node)
      : played(played_node), rest(rest_node) {
    appendChildNode(played);
    appendChildNode(rest);
  }
  ~BarsNode() override {
    // The image nodes point at the texture without owning it: they go first.
    removeAllChildNodes();
    delete played;
    delete rest;
  }
  BarsNode(const BarsNode&) = delete;
  BarsNode& operator=(const BarsNode&) = delete;

  QSGImageNode* const played;
  QSGImageNode* const rest;
  std::unique_ptr<QSGTexture> texture;
  QSize texture_px;
};

}  // namespace

WaveformBar::WaveformBar(QQuickItem* parent)
    : QQuickItem(parent), weak_(std::make_shared<WeakMain>(this)) {
  setFlag(ItemHasContents);
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  setActiveFocusOnTab(true);
}

WaveformBar::~WaveformBar() {
  weak_->clear();
}

void WaveformBar::setMoments(CurrentMoments* moments) {
  if (moments == moments_) return;
  disconnect(moments_changed_);
  moments_ = moments;
  const auto take = [this] {
    Shared<Waveform> next = moments_ != nullptr ? moments_->waveform() : Shared<Waveform>{};
    if (next.same(waveform_)) return;
    waveform_ = std::move(next);
    // Another track's bars must not stay while this one's are drawn.
    picture_ = {};
    if (std::exchange(ready_, false)) Q_EMIT readyChanged();
    update();
    render();
  };
  if (moments_ != nullptr)
    moments_changed_ = connect(moments_, &CurrentMoments::waveformChanged, this, take);
  take();
  Q_EMIT momentsChanged();
}

void WaveformBar::setPosition(double ms) {
  if (!std::isfinite(ms) || ms == position_ms_) return;
  position_ms_ = ms;
  update();  // moves the boundary only
  Q_EMIT positionChanged();
}

void WaveformBar::setDuration(double ms) {
  if (!std::isfinite(ms) || ms == duration_ms_) return;
  duration_ms_ = ms;
  update();
  if (hovered_) Q_EMIT hoverChanged();
  Q_EMIT durationChanged();
}

void WaveformBar::setPlayedColor(const QColor& c) {
  if (c == played_) return;
  played_ = c;
  render();
  Q_EMIT colorsChanged();
}

void WaveformBar::setRestColor(const QColor& c) {
  if (c == rest_) return;
  rest_ = c;
  render();
  Q_EMIT colorsChanged();
}

double WaveformBar::ms_at(double x) const {
  if (!(width() > 0) || !(duration_ms_ > 0)) return 0;
  return std::clamp(x / width(), 0.0, 1.0) * duration_ms_;
}

void WaveformBar::requestSeek(double ms) {
  if (!std::isfinite(ms) || !(duration_ms_ > 0) || !isEnabled()) return;
  const double target = std::round(std::clamp(ms, 0.0, duration_ms_));
  Q_EMIT seekRequested(target);
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, target);
    QAccessible::updateAccessibility(&event);
  }
}

WaveformLook WaveformBar::look() const {
  const qreal dpr = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
  // Logical pixels to whole device pixels.
  const QSize size_px(static_cast<int>(std::lround(width() * dpr)),
                      static_cast<int>(std::lround(height() * dpr)));
  return {size_px, dpr, played_, rest_};
}

void WaveformBar::render() {
  const WaveformLook wanted = look();
  if (asked_waveform_.same(waveform_) && asked_look_ == wanted) return;
  asked_waveform_ = waveform_;
  asked_look_ = wanted;
  const std::uint64_t generation = ++generation_;
  if (waveform_.empty() || wanted.size_px.isEmpty()) {
    take_picture(generation, {}, 0);
    return;
  }
  // Reducing sixteen thousand levels and filling the bars is work for a
  // worker; the main thread only takes the picture.
  QThreadPool::globalInstance()->start(
      [weak = weak_, self = this, generation, waveform = waveform_, wanted] {
        QImage picture = render_waveform(*waveform, wanted);
        const int bars = BarSpacing::at(wanted.dpr).count(wanted.size_px.width());
        weak->post([self, generation, picture = std::move(picture), bars] {
          self->take_picture(generation, picture, bars);
        });
      });
}

void WaveformBar::take_picture(std::uint64_t generation, QImage picture, int bars) {
  if (generation != generation_) return;  // drawn for a track or size gone since
  picture_ = std::move(picture);
  picture_new_ = true;
  const bool ready = !picture_.isNull();
  const bool changed = ready != ready_ || bars != bar_count_;
  ready_ = ready;
  bar_count_ = ready ? bars : 0;
  update();
  if (changed) Q_EMIT readyChanged();
}

QSGNode* WaveformBar::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/) {
  auto* node = static_cast<BarsNode*>(old);
  if (picture_.isNull() || !(width() > 0) || !(height() > 0) || window() == nullptr) {
    delete node;
    return nullptr;
  }
  if (node == nullptr) {
    node = new BarsNode(window()->createImageNode(), window()->createImageNode());
    for (QSGImageNode* half : {node->played, node->rest}) {
      half->setOwnsTexture(false);
      half->setFiltering(QSGTexture::Nearest);
    }
    picture_new_ = true;
  }
  if (picture_new_) {
    std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(picture_));
    node->played->setTexture(texture.get());
    node->rest->setTexture(texture.get());
    node->texture = std::move(texture);  // the previous one goes now that nothing shows it
    node->texture_px = picture_.size();
    picture_new_ = false;
    ++texture_builds_;
  }
  // The boundary falls on a whole texture pixel, a device pixel while the
  // picture matches the size (it is stretched while a new one is drawn).
  const qreal w = width();
  const qreal h = height();
  const qreal texture_w = node->texture_px.width();
  const qreal half_h = node->texture_px.height() / 2.0;
  const double share = duration_ms_ > 0 ? std::clamp(position_ms_ / duration_ms_, 0.0, 1.0) : 0.0;
  const qreal split_px = std::round(share * texture_w);
  const qreal split = split_px / texture_w * w;
  node->played->setRect(QRectF(0, 0, split, h));
  node->played->setSourceRect(QRectF(0, 0, split_px, half_h));
  node->rest->setRect(QRectF(split, 0, w - split, h));
  node->rest->setSourceRect(QRectF(split_px, half_h, texture_w - split_px, half_h));
  return node;
}

void WaveformBar::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) {
    render();
    update();
  }
}

void WaveformBar::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) render();
}

void WaveformBar::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!plain || !(duration_ms_ > 0)) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      requestSeek(position_ms_ - kStepMs);
      break;
    case Qt::Key_Right:
      requestSeek(position_ms_ + kStepMs);
      break;
    case Qt::Key_Home:
      requestSeek(0);
      break;
    case Qt::Key_End:
      // The very end would end the track at once; just before it, the
      // person hears where they went.
      requestSeek(std::max(0.0, duration_ms_ - kStepMs));
      break;
    default:
      event->ignore();
      return;
  }
  event->accept();
}

void WaveformBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !(duration_ms_ > 0)) {
    event->ignore();
    return;
  }
  forceActiveFocus(Qt::MouseFocusReason);
  setKeepMouseGrab(true);
  pressed_ = true;
  dragged_ms_ = -1;
  Q_EMIT pressedChanged();
  Q_EMIT scrubStarted();
  seek_to_x(event->position().x());
  event->accept();
}

void WaveformBar::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  set_hover(true, event->position().x());
  seek_to_x(event->position().x());
}

void WaveformBar::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  seek_to_x(event->position().x());
  end_drag();
}

void WaveformBar::mouseUngrabEvent() {
  end_drag();
}

void WaveformBar::seek_to_x(double x) {
  const double ms = std::round(ms_at(x));
  // A release where the drag paused is no new position.
  if (ms == dragged_ms_) return;
  dragged_ms_ = ms;
  requestSeek(ms);
}

void WaveformBar::end_drag() {
  if (!pressed_) return;
  pressed_ = false;
  setKeepMouseGrab(false);
  Q_EMIT pressedChanged();
  Q_EMIT scrubEnded();
}

void WaveformBar::set_hover(bool hovered, double x) {
  if (hovered == hovered_ && x == hover_x_) return;
  hovered_ = hovered;
  hover_x_ = x;
  Q_EMIT hoverChanged();
}

void WaveformBar::hoverEnterEvent(QHoverEvent* event) {
  set_hover(true, event->position().x());
}

void WaveformBar::hoverMoveEvent(QHoverEvent* event) {
  set_hover(true, event->position().x());
}

void WaveformBar::hoverLeaveEvent(QHoverEvent* /*event*/) {
  set_hover(false, hover_x_);
}

}  // namespace tolvena::app
