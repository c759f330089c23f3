/*
 * Geometry of a crop rectangle on a canvas for pointer editing. CropAspect turns an aspect-lock
 * index into a width-to-height ratio, 0 meaning free, which HoldAspect and DragCrop take.
 * CropHandleAt finds which corner, edge or inside of the crop lies under a point, and DragCrop
 * applies a pointer delta for that handle to the crop as it was when the drag began. Right and
 * bottom edges are handled as exclusive coordinates, right() + 1 and bottom() + 1.
 */
#include "app/CropGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace framora {

double CropAspect(int lockIndex) {
  switch (lockIndex) {
  case 1: return 1.0;
  case 2: return 4.0 / 3.0;
  case 3: return 16.0 / 9.0;
  default: return 0.0;
  }
}

CropHandle CropHandleAt(const QRect& crop, const QPoint& p, int reach) {
  if (crop.isEmpty()) return CropHandle::None;
  // A crop at x 10, width 20 has its right edge at 30; with reach 4, x from 26 to 34 counts as on
  // it.
  const bool left = std::abs(p.x() - crop.left()) <= reach, right = std::abs(p.x() - (crop.right() + 1)) <= reach;
  const bool top = std::abs(p.y() - crop.top()) <= reach, bottom = std::abs(p.y() - (crop.bottom() + 1)) <= reach;
  // Bounds the edge tests to a band around the crop; strict, so with left 10 and reach 4, x = 6
  // gives None.
  const bool insideX = p.x() > crop.left() - reach && p.x() < crop.right() + 1 + reach;
  const bool insideY = p.y() > crop.top() - reach && p.y() < crop.bottom() + 1 + reach;
  if (!insideX || !insideY) return CropHandle::None;
  if (top && left) return CropHandle::TopLeft;
  if (top && right) return CropHandle::TopRight;
  if (bottom && left) return CropHandle::BottomLeft;
  if (bottom && right) return CropHandle::BottomRight;
  if (left) return CropHandle::Left;
  if (right) return CropHandle::Right;
  if (top) return CropHandle::Top;
  if (bottom) return CropHandle::Bottom;
  return crop.contains(p) ? CropHandle::Move : CropHandle::None;
}

QRect HoldAspect(const QRect& crop, const QSize& canvas, double aspect) {
  const QRect whole(QPoint(0, 0), canvas);
  QRect r = crop.isEmpty() ? whole : crop.intersected(whole);
  if (aspect <= 0 || r.isEmpty()) return r;
  // Width decides first: a 200 x 90 crop at 16:9 asks for height 113, too tall, so height stays 90
  // and width becomes 160.
  int w = r.width(), h = static_cast<int>(std::lround(w / aspect));
  if (h > r.height()) {
    h = r.height();
    w = static_cast<int>(std::lround(h * aspect));
  }
  w = std::max(1, w);
  h = std::max(1, h);
  // No crop yet: centred, so a 160 x 120 canvas at 16:9 gives 160 x 90 at (0, 15).
  if (crop.isEmpty()) return QRect((canvas.width() - w) / 2, (canvas.height() - h) / 2, w, h);
  return QRect(r.topLeft(), QSize(w, h));
}

QRect DragCrop(const QRect& start, CropHandle handle, const QPoint& delta, const QSize& canvas, double aspect) {
  const int cw = canvas.width(), ch = canvas.height();
  if (handle == CropHandle::Move) {
    // max(0, ...) keeps the clamp's bounds in order when the crop is larger than the canvas.
    const int x = std::clamp(start.x() + delta.x(), 0, std::max(0, cw - start.width()));
    const int y = std::clamp(start.y() + delta.y(), 0, std::max(0, ch - start.height()));
    return QRect(x, y, start.width(), start.height());
  }
  // Edges as exclusive coordinates; the ones held follow the pointer, the others stay.
  int l = start.left(), t = start.top(), r = start.right() + 1, b = start.bottom() + 1;
  const bool movesLeft = handle == CropHandle::Left || handle == CropHandle::TopLeft || handle == CropHandle::BottomLeft;
  const bool movesRight =
      handle == CropHandle::Right || handle == CropHandle::TopRight || handle == CropHandle::BottomRight;
  const bool movesTop = handle == CropHandle::Top || handle == CropHandle::TopLeft || handle == CropHandle::TopRight;
  const bool movesBottom =
      handle == CropHandle::Bottom || handle == CropHandle::BottomLeft || handle == CropHandle::BottomRight;
  // Each moving edge stays on the canvas and at least one pixel from its opposite edge.
  if (movesLeft) l = std::clamp(l + delta.x(), 0, r - 1);
  if (movesRight) r = std::clamp(r + delta.x(), l + 1, cw);
  if (movesTop) t = std::clamp(t + delta.y(), 0, b - 1);
  if (movesBottom) b = std::clamp(b + delta.y(), t + 1, ch);
  if (aspect > 0) {
    // The side dragged decides (a corner: the width); the other follows, away from the edges that stay.
    const bool byHeight = (movesTop || movesBottom) && !(movesLeft || movesRight);
    int w = r - l, h = b - t;
    if (byHeight) w = std::max(1, static_cast<int>(std::lround(h * aspect)));
    else h = std::max(1, static_cast<int>(std::lround(w / aspect)));
    // Too large for the room beside the edges that stay: shrink both.
    const int roomW = movesLeft ? r : cw - l, roomH = movesTop ? b : ch - t;
    // Dragging the bottom edge to height 150 at 16:9 with l 100 on a 300-wide canvas asks for
    // width 267; the room is 200, so width 200, height 113.
    if (w > roomW) {
      w = roomW;
      h = std::max(1, static_cast<int>(std::lround(w / aspect)));
    }
    if (h > roomH) {
      h = roomH;
      w = std::max(1, static_cast<int>(std::lround(h * aspect)));
    }
    // Held edges stay; the moving ones, or the right and bottom for a single dragged side, are
    // placed from them.
    if (movesLeft) l = r - w;
    else r = l + w;
    if (movesTop) t = b - h;
    else b = t + h;
  }
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

} // namespace framora
