// Stopping a running build from the window: Esc or the Cancel button beside the progress bar.
#include "app/ProgramFixture.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace framora::test {
namespace {

using CancelBuildTest = ProgramFixture<>;

// Either way the build stops before the save dialog, the old file stays, and the clicks made
// meanwhile on other controls (here New) are dropped.
TEST_F(CancelBuildTest, EscOrTheCancelButtonStopsTheBuildAndKeepsTheOldFile) {
  FormGif& f = form();
  program->builder().threadCount = 2;
  QStringList files;
  for (int i = 0; i < 8; ++i) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(qRgb(30 * i, 100, 200 - 20 * i));
    files << path(QStringLiteral("pics/f%1.png").arg(i));
    ASSERT_TRUE(image.save(files.last()));
  }
  prompter.openAnswers.enqueue(files);
  f.SpeedButton1->click();
  const QString target = path(QStringLiteral("out/old.gif"));
  for (const bool byEsc : {true, false}) {
    SCOPED_TRACE(byEsc ? "Esc" : "Cancel button");
    {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    prompter.saveAnswers.clear();
    prompter.saveAnswers.enqueue(target);
    prompter.proposedNames.clear();
    bool buttonShown = false;
    QTimer::singleShot(0, &f, [&] {
      buttonShown = program->cancelBuildButton().isVisible();
      QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
      if (byEsc) QTest::keyClick(static_cast<QWidget*>(f.StringGrid1), Qt::Key_Escape);
      else QTest::mouseClick(&program->cancelBuildButton(), Qt::LeftButton);
    });
    f.SpeedButtonCreate->click();
    EXPECT_TRUE(buttonShown);
    EXPECT_TRUE(prompter.proposedNames.isEmpty()) << "no save dialog";
    EXPECT_TRUE(prompter.messages.isEmpty());
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_FALSE(program->cancelBuildButton().isVisible());
    EXPECT_FALSE(program->progressBar().isVisible());
    EXPECT_EQ(f.statusBar()->currentMessage(), "Build cancelled, nothing written.");
    EXPECT_EQ(f.EditAnzahl->text(), "8") << "New was not taken";
  }
  // Not stopped, the same build writes the file.
  prompter.saveAnswers.clear();
    prompter.saveAnswers.enqueue(target);
  f.SpeedButtonCreate->click();
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().startsWith("GIF89a"));
}

} // namespace
} // namespace framora::test
