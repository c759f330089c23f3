// The crop rectangle under the preview's handles: inside the canvas, at least 1 x 1, held to
// the aspect lock.
#include "app/CropGeometry.h"

#include <gtest/gtest.h>

namespace framora {
namespace {

// Prints rectangles as width x height + x + y in failure messages.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}

TEST(CropGeometry, DragsKeepTheRectangleInsideAndToItsAspect) {
  const QSize canvas(200, 100);
  const QRect start(50, 20, 80, 40);
  // The canvas is 200 x 100 and the start crop spans x 50 to 130 and y 20 to 60; moving by (500,
  // -500) therefore stops at x 200 - 80 = 120 and y 0.
  struct Case {
    const char* name;
    CropHandle handle;
    QPoint delta;
    int lock;
    QRect want;
  } cases[] = {
      {"move", CropHandle::Move, {10, 5}, 0, {60, 25, 80, 40}},
      {"move stops at the edge", CropHandle::Move, {500, -500}, 0, {120, 0, 80, 40}},
      {"right edge", CropHandle::Right, {30, 0}, 0, {50, 20, 110, 40}},
      {"right edge stops at the canvas", CropHandle::Right, {300, 0}, 0, {50, 20, 150, 40}},
      {"left edge past the right one leaves 1 pixel", CropHandle::Left, {200, 0}, 0, {129, 20, 1, 40}},
      {"top-left corner", CropHandle::TopLeft, {-10, -10}, 0, {40, 10, 90, 50}},
      {"bottom-right 1:1 by the width", CropHandle::BottomRight, {0, 0}, 1, {50, 20, 80, 80}},
      {"bottom-right 1:1 without room below shrinks", CropHandle::BottomRight, {40, 0}, 1, {50, 20, 80, 80}},
      {"bottom edge 16:9 by the height", CropHandle::Bottom, {0, 14}, 3, {50, 20, 96, 54}},
      {"top-left 4:3 keeps the bottom-right corner", CropHandle::TopLeft, {-20, 0}, 2, {50, 0, 80, 60}},
  };
  // Lock 1 is 1:1, 2 is 4:3 and 3 is 16:9, as the case names show; with 16:9, dragging the bottom
  // down by 14 gives height 54 and width 54 * 16 / 9 = 96. With 1:1 and the width grown to 120,
  // only 80 rows remain below y 20, so both sides become 80.
  for (const Case& c : cases)
    EXPECT_EQ(DragCrop(start, c.handle, c.delta, canvas, CropAspect(c.lock)), c.want) << c.name;
}

TEST(CropGeometry, HandlesAreFoundAtCornersEdgesAndInside) {
  const QRect crop(50, 20, 80, 40);  // right edge at 130, bottom at 60 (exclusive)
  EXPECT_EQ(CropHandleAt(crop, {51, 21}, 3), CropHandle::TopLeft);
  EXPECT_EQ(CropHandleAt(crop, {129, 59}, 3), CropHandle::BottomRight);
  EXPECT_EQ(CropHandleAt(crop, {90, 20}, 3), CropHandle::Top);
  // A point two pixels right of the last column still counts as the right edge, within the
  // tolerance of 3.
  EXPECT_EQ(CropHandleAt(crop, {131, 40}, 3), CropHandle::Right);
  EXPECT_EQ(CropHandleAt(crop, {90, 40}, 3), CropHandle::Move);
  EXPECT_EQ(CropHandleAt(crop, {10, 40}, 3), CropHandle::None);
  // An empty crop has no handles at all.
  EXPECT_EQ(CropHandleAt(QRect(), {10, 40}, 3), CropHandle::None);
}

TEST(CropGeometry, AnAspectLockHoldsTheCropOrCentresOneOnTheWholeCanvas) {
  EXPECT_EQ(HoldAspect(QRect(10, 10, 100, 80), QSize(200, 100), CropAspect(1)), QRect(10, 10, 80, 80));
  // With no crop, 4:3 on the whole canvas takes the full height of 100 and width 133, centred at x
  // (200 - 133) / 2 = 33.
  EXPECT_EQ(HoldAspect(QRect(), QSize(200, 100), CropAspect(2)), QRect(33, 0, 133, 100));
  EXPECT_EQ(HoldAspect(QRect(10, 10, 100, 80), QSize(200, 100), CropAspect(0)), QRect(10, 10, 100, 80));
}

} // namespace
} // namespace framora
