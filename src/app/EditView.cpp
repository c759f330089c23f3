/*
 * The edit preview: it keeps a shared EditedFrames, the shown frame's index and the row, and load
 * turns the picture to show into an owned QImage and repaints. A single-shot timer plays the
 * animation: play arms it with the shown frame's delay, and advance steps on, loads and arms it
 * again. While cropping, a press picks a handle, each move recomputes the crop with DragCrop from
 * the rectangle at the press, and the release emits cropDragged.
 */
#include "app/EditView.h"

#include "app/CropGeometry.h"
#include "app/StillView.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainterPath>
#include <QPainter>

namespace framora::widgets {

namespace {

// Wraps the rows at four bytes per pixel and copies them, so the image owns its pixels; no pixels
// gives a null image, which paintEvent skips.
QImage toImage(const RgbaImage& picture) {
  if (picture.pixels.empty()) return {};
  return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888)
      .copy();
}

} // namespace

EditView::EditView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("EditView"));
  setMouseTracking(true);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &EditView::advance);
}

void EditView::setFrames(std::shared_ptr<const EditedFrames> frames) {
  frames_ = std::move(frames);
  // Keeps the shown frame within the new count: frame 7 with 5 frames becomes 4; with none, max(0,
  // -1) leaves 0.
  if (frames_) frame_ = std::clamp(frame_, 0, std::max(0, frames_->count() - 1));
  load();
  if (isPlaying() && (!frames_ || frames_->count() == 0)) stop();
}

void EditView::showRow(int row) {
  row_ = row;
  if (frames_) frame_ = frames_->frameOfRow(row);
  load();
}

void EditView::play() {
  if (!frames_ || frames_->count() == 0) return;
  timer_.start(frames_->frames()[std::size_t(frame_)].delayMs);
}

void EditView::stop() { timer_.stop(); }

void EditView::advance() {
  if (!frames_ || frames_->count() == 0) return;
  // Loops: with 5 frames, frame 4 goes back to 0.
  frame_ = (frame_ + 1) % frames_->count();
  load();
  timer_.start(frames_->frames()[std::size_t(frame_)].delayMs);
}

void EditView::setCropping(bool on, const QRect& crop, double aspect) {
  cropping_ = on;
  crop_ = crop;
  aspect_ = aspect;
  if (on) stop();
  load();
}

void EditView::load() {
  image_ = QImage();
  if (frames_) {
    // The canvas before the edits, of the shown frame's source row, or of row_ when sourceOf gives
    // a negative value.
    if (cropping_) image_ = toImage(frames_->canvas(frames_->sourceOf(frame_) >= 0 ? frames_->sourceOf(frame_) : row_));
    else image_ = toImage(frames_->picture(frame_));
  }
  update();
}

QRect EditView::pictureRect() const { return PreviewRect(image_.size(), rect(), false); }

QPoint EditView::canvasPoint(const QPoint& p) const {
  const QRect r = pictureRect();
  if (r.isEmpty()) return {};
  // Scales the offset from the picture's corner by canvas over shown size: a 400 wide canvas shown
  // 200 wide at x 100 turns view x 150 into 50 × 2 = 100.
  return QPoint(static_cast<int>(std::lround(double(p.x() - r.x()) * image_.width() / r.width())),
                static_cast<int>(std::lround(double(p.y() - r.y()) * image_.height() / r.height())));
}

void EditView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Opaque: the described still and animation views lie beneath it.
  p.fillRect(rect(), (parentWidget() ? parentWidget() : this)->palette().color(QPalette::Window));
  if (image_.isNull()) return;
  const QRect target = pictureRect();
  p.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != image_.size());
  p.drawImage(target, image_);
  if (!cropping_ || crop_.isEmpty()) return;
  const double sx = double(target.width()) / image_.width(), sy = double(target.height()) / image_.height();
  const QRectF shown(target.x() + crop_.x() * sx, target.y() + crop_.y() * sy, crop_.width() * sx, crop_.height() * sy);
  // What the crop cuts away is dimmed; the rectangle and its eight handles are drawn over it.
  QPainterPath outside;
  // With the path's default odd-even fill the crop's rectangle is a hole in the picture's, so only
  // what lies outside the crop is dimmed.
  outside.addRect(QRectF(target));
  outside.addRect(shown);
  p.fillPath(outside, QColor(0, 0, 0, 110));
  p.setPen(QPen(Qt::white, 1, Qt::DashLine));
  p.drawRect(shown.adjusted(0, 0, -1, -1));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  const double xs[] = {shown.left(), shown.center().x(), shown.right()};
  const double ys[] = {shown.top(), shown.center().y(), shown.bottom()};
  // The 3 × 3 grid of corners, edge midpoints and centre, skipping the centre: eight 7 × 7 squares
  // centred on those points.
  for (double x : xs)
    for (double y : ys)
      if (x != xs[1] || y != ys[1]) p.drawRect(QRectF(x - 3.5, y - 3.5, 7, 7));
}

void EditView::mousePressEvent(QMouseEvent* event) {
  if (!cropping_ || image_.isNull() || event->button() != Qt::LeftButton) return;
  const QRect target = pictureRect();
  // Six view pixels of reach in canvas pixels, at least 2: an 800 wide canvas shown 400 wide gives
  // 12.
  const int reach = std::max(2, static_cast<int>(std::lround(6.0 * image_.width() / std::max(1, target.width()))));
  pressed_ = canvasPoint(event->position().toPoint());
  // Each move applies its whole offset to the rectangle at the press, so rounding doesn't pile up
  // over moves.
  cropAtPress_ = crop_;
  CropHandle h = CropHandleAt(crop_, pressed_, reach);
  if (h == CropHandle::None) {
    // A press outside the rectangle starts a new one there.
    cropAtPress_ = QRect(pressed_, QSize(1, 1)).intersected(QRect(QPoint(0, 0), image_.size()));
    // Dragging the bottom-right corner of a 1 × 1 rectangle draws the new crop from the press; a
    // press off the canvas leaves that start empty.
    h = CropHandle::BottomRight;
  }
  handle_ = static_cast<int>(h);
}

void EditView::mouseMoveEvent(QMouseEvent* event) {
  // handle_ 0 is CropHandle::None, the first enumerator: no drag, as on plain hover with mouse
  // tracking on.
  if (!handle_) return;
  crop_ = DragCrop(cropAtPress_, static_cast<CropHandle>(handle_), canvasPoint(event->position().toPoint()) - pressed_,
                   image_.size(), aspect_);
  update();
}

void EditView::mouseReleaseEvent(QMouseEvent* event) {
  if (!handle_) return;
  // The release position counts as the last move before the drag ends and the crop is reported.
  mouseMoveEvent(event);
  handle_ = 0;
  emit cropDragged(crop_);
}

} // namespace framora::widgets
