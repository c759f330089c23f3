#pragma once
// The crop rectangle as the preview's handles and the numeric fields change it, in canvas pixels:
// kept inside the canvas, at least 1 x 1, and with a locked aspect at that ratio.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace framora {

// What a press on the preview takes hold of.
enum class CropHandle { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The aspect locks: free, 1:1, 4:3, 16:9 (width over height; 0 for free).
double CropAspect(int lockIndex);

// The handle at `point` (canvas pixels) of `crop`, `reach` pixels around each corner and edge.
CropHandle CropHandleAt(const QRect& crop, const QPoint& point, int reach);

// `start` dragged by `delta` at `handle`: moved (kept inside, size unchanged) or resized at the
// edges held (the opposite ones stay), then held to the aspect and the canvas.
QRect DragCrop(const QRect& start, CropHandle handle, const QPoint& delta, const QSize& canvas, double aspect);

// The largest rectangle of the aspect inside `crop`, sharing its top-left corner, within the canvas;
// an empty crop (none yet) starts from the whole canvas, centred.
QRect HoldAspect(const QRect& crop, const QSize& canvas, double aspect);

} // namespace framora
