// The recorder window's frame: the area it encloses as the user types its size or drags its bar
// and border, with the bar below and outside the area.
#include "videowindow/FormRecord.h"

#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QLineEdit>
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
    // The window lies around the area: border above and beside it, border and bar below.
    EXPECT_EQ(w.geometry().topLeft(), c.area.topLeft() - QPoint(b, b)) << c.what;
    EXPECT_EQ(w.height(), c.area.height() + 2 * b + FormRecord::kBarHeight) << c.what;
  }
}

} // namespace
} // namespace framora
