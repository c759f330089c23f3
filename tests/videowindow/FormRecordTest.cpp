// The recorder window's frame: the area it encloses as the user types its size or drags its bar
// and border, the mask and size box that follow it, and where the bar goes on the screen.
#include "videowindow/FormRecord.h"

#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace framora {
namespace {

using test::ScriptedPrompter;

void drag(FormRecord& w, QPoint local, QPoint by) {
  auto send = [&w](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  };
  send(QEvent::MouseButtonPress, local, Qt::LeftButton);
  send(QEvent::MouseMove, local + by, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, local + by, Qt::NoButton);
}

// The window is the frame and the bar; its mask holds the border and the bar and nothing of
// the area, and the size box says the area's size.
void expectAgrees(FormRecord& w, const char* what) {
  const int b = FormRecord::kBorder;
  const QRect area = w.area(), frame = area.adjusted(-b, -b, b, b);
  EXPECT_EQ(w.geometry(), frame.united(w.barRect())) << what;
  const QRegion mask = w.mask().translated(w.geometry().topLeft());
  EXPECT_TRUE(mask.intersected(area).subtracted(w.barPlace() == FormRecord::BarPlace::Inside ? QRegion(w.barRect())
                                                                                              : QRegion())
                  .isEmpty())
      << what;
  EXPECT_EQ(QRegion(frame).subtracted(area).subtracted(mask), QRegion()) << what;
  EXPECT_EQ(QRegion(w.barRect()).subtracted(mask), QRegion()) << what;
  EXPECT_EQ(w.EditSize->text(), QStringLiteral("%1×%2").arg(area.width()).arg(area.height())) << what;
}

TEST(FormRecord, TypedSizesKeepThePlace) {
  ScriptedPrompter prompter;
  FormRecord w(prompter);
  struct Case {
    const char* typed;
    QSize size;
  };
  const Case cases[] = {
      {"640x480", {640, 480}}, {"320×200", {320, 200}}, {" 100 X 50 ", {100, 50}},
      {"5x5", {FormRecord::kMinArea, FormRecord::kMinArea}}, {"wide", {FormRecord::kMinArea, FormRecord::kMinArea}},
  };
  w.setArea(QRect(50, 60, 200, 100));
  for (const Case& c : cases) {
    w.EditSize->setText(QString::fromUtf8(c.typed));
    w.EditSize->setModified(true);  // as typing leaves it
    emit w.EditSize->editingFinished();
    EXPECT_EQ(w.area(), QRect(QPoint(50, 60), c.size)) << c.typed;
    EXPECT_EQ(w.EditSize->text(), QStringLiteral("%1×%2").arg(c.size.width()).arg(c.size.height())) << c.typed;
  }
}

TEST(FormRecord, TheBarMovesAndTheBorderResizes) {
  ScriptedPrompter prompter;
  FormRecord w(prompter);
  const int b = FormRecord::kBorder;
  const QRect start(100, 100, 300, 200);
  struct Case {
    const char* what;
    QPoint at;  // in the window
    QPoint by;
    QRect area;
  };
  const Case cases[] = {
      {"bar", {2, 2 * b + 200 + 10}, {30, -20}, start.translated(30, -20)},
      {"right edge", {b + 300 + 1, 100}, {40, 0}, start.adjusted(0, 0, 40, 0)},
      {"bottom edge", {150, b + 200 + 1}, {0, -50}, start.adjusted(0, 0, 0, -50)},
      {"top left corner", {1, 1}, {20, 10}, start.adjusted(20, 10, 0, 0)},
      {"left edge past the right", {1, 100}, {400, 0}, QRect(400 - FormRecord::kMinArea, 100, FormRecord::kMinArea, 200)},
      {"top edge past the bottom", {150, 1}, {0, 300}, QRect(100, 300 - FormRecord::kMinArea, 300, FormRecord::kMinArea)},
  };
  for (const Case& c : cases) {
    w.setArea(start);
    drag(w, c.at, c.by);
    EXPECT_EQ(w.area(), c.area) << c.what;
    expectAgrees(w, c.what);
  }
}

// Narrower than the bar (the window then keeps the bar's width): the frame, the mask and the
// size box still follow every resize.
TEST(FormRecord, ANarrowFrameIsRedrawnAtEveryResize) {
  ScriptedPrompter prompter;
  FormRecord w(prompter);
  const int b = FormRecord::kBorder;
  w.setArea(QRect(100, 100, 240, 240));
  // The size box has the focus, as when the recorder opens; leaving it must not undo the drags.
  w.show();
  QApplication::setActiveWindow(&w);
  w.EditSize->setFocus();
  ASSERT_TRUE(w.EditSize->hasFocus());
  ASSERT_GT(w.barRect().width(), 240 + 2 * b);
  for (int step = 0; step < 3; ++step) {
    // The right edge, inward by 10, the bottom edge outward by 20.
    const QRect before = w.area();
    drag(w, w.mapFromGlobal(QPoint(before.right() + 2, before.center().y())), {-10, 0});
    drag(w, w.mapFromGlobal(QPoint(before.center().x(), before.bottom() + 2)), {0, 20});
    EXPECT_EQ(w.area(), before.adjusted(0, 0, -10, 20)) << step;
    expectAgrees(w, "narrow");
    emit w.EditSize->editingFinished();
    EXPECT_EQ(w.area(), before.adjusted(0, 0, -10, 20)) << step;
  }
  EXPECT_EQ(w.area().size(), QSize(210, 300));
}

// The bar stays on the screen: below the frame, above it without room below, inside it without
// either; Stop, Cancel and the time stay visible near the right edge.
TEST(FormRecord, TheBarStaysOnTheScreen) {
  ScriptedPrompter prompter;
  FormRecord w(prompter);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    QRect area;
    FormRecord::BarPlace place;
  };
  const Case cases[] = {
      {"middle", QRect(100, 100, 200, 150), FormRecord::BarPlace::Below},
      {"right edge", QRect(screen.right() - 60, 100, 50, 50), FormRecord::BarPlace::Below},
      {"bottom right corner", QRect(screen.right() - 60, screen.bottom() - 60, 50, 50), FormRecord::BarPlace::Above},
      {"whole screen", screen, FormRecord::BarPlace::Inside},
      {"beyond the left edge", QRect(-100, 50, 300, 100), FormRecord::BarPlace::Below},
  };
  for (const Case& c : cases) {
    w.setArea(c.area);
    EXPECT_EQ(w.barPlace(), c.place) << c.what;
    EXPECT_TRUE(screen.contains(w.barRect())) << c.what;
    for (QWidget* part : std::initializer_list<QWidget*>{w.ButtonRecord, w.ButtonStop, w.ButtonCancel, w.LabelTime})
      EXPECT_TRUE(screen.contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size()))) << c.what;
    EXPECT_EQ(w.barRect().intersects(w.area()), c.place == FormRecord::BarPlace::Inside) << c.what;
    expectAgrees(w, c.what);
  }
}

} // namespace
} // namespace framora
