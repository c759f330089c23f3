// Edit > "Edit animation…": each change of the Edit window is one undo step of the workspace's
// edits, the window follows undo, and the preview shows the edited animation, with the crop
// dragged on it.
#include "app/EditView.h"
#include "app/FormEdits.h"
#include "app/ProgramFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace framora::test {
namespace {

class EditWindowTest : public ProgramFixture<> {
protected:
  // Four 64 x 48 frames, frame i filled with its own colour.
  void loadFrames() {
    QStringList files;
    for (int i = 0; i < 4; ++i) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(80 * i, 200, 220));
      files << path(QStringLiteral("pics/f%1.png").arg(i));
      ASSERT_TRUE(image.save(files.last()));
    }
    prompter.openAnswers.enqueue(files);
    form().SpeedButton1->click();
  }
  Workspace& w() { return form().workspace(); }
};

TEST_F(EditWindowTest, EveryChangeIsOneUndoStepAndTheWindowFollowsUndo) {
  loadFrames();
  FormGif& f = form();
  f.actionEditAnimation->trigger();
  FormEdits& e = f.formEdits();
  ASSERT_TRUE(e.isVisible());
  ASSERT_TRUE(f.EditView1->isVisible());
  ASSERT_NE(f.EditView1->frames(), nullptr);
  EXPECT_EQ(f.EditView1->frames()->count(), 4);

  const int steps = w().undoStack().count();
  e.CheckReverse->setChecked(true);
  e.SpinSpeed->setValue(2);
  e.ComboRotate->setCurrentIndex(1);
  EXPECT_TRUE(w().edits().reverse);
  EXPECT_EQ(w().edits().speed, 2);
  EXPECT_EQ(w().edits().rotate, 90);
  EXPECT_EQ(w().undoStack().count(), steps + 3);
  QCoreApplication::processEvents();  // the preview is rebuilt once the change is through
  EXPECT_EQ(f.EditView1->shownImage().size(), QSize(48, 64)) << "the preview shows the turned frame";

  f.undo();
  EXPECT_EQ(w().edits().rotate, 0);
  EXPECT_EQ(e.ComboRotate->currentIndex(), 0);
  f.undo();
  EXPECT_EQ(e.SpinSpeed->value(), 1);
  f.undo();
  EXPECT_FALSE(e.CheckReverse->isChecked());
  EXPECT_TRUE(w().edits().isNone());
  f.redo();
  EXPECT_TRUE(e.CheckReverse->isChecked());

  // Trim from and to the current row; the rows themselves stay.
  f.editor().setCurrentRow(1);
  e.ButtonRemoveBefore->click();
  f.editor().setCurrentRow(2);
  e.ButtonRemoveAfter->click();
  EXPECT_EQ(w().edits().trimFirst, 2);
  EXPECT_EQ(w().edits().trimLast, 3);
  EXPECT_EQ(e.SpinTrimFirst->value(), 2);
  EXPECT_EQ(f.editor().model().rowCount() >= 4, true);
  EXPECT_TRUE(f.editor().model().inUse(3));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.EditView1->frames()->count(), 2);

  // Playing runs through the edited frames at their delays.
  e.ButtonPlay->click();
  EXPECT_TRUE(f.EditView1->isPlaying());
  const int first = f.EditView1->frameIndex();
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.EditView1->frameIndex() != first; }, 2000));
  e.close();
  EXPECT_FALSE(f.EditView1->isVisible());
  EXPECT_FALSE(f.EditView1->isPlaying());
}

// Dragged on the preview with the 1:1 lock: the rectangle from the press to the release, square.
TEST_F(EditWindowTest, CropDraggedOnThePreviewIsOneStepWithItsAspect) {
  loadFrames();
  FormGif& f = form();
  f.actionEditAnimation->trigger();
  FormEdits& e = f.formEdits();
  e.ComboAspect->setCurrentIndex(1);
  e.ButtonCropDrag->setChecked(true);
  ASSERT_TRUE(f.EditView1->cropping());
  ASSERT_EQ(f.EditView1->pictureRect().size(), QSize(64, 48));
  const QPoint origin = f.EditView1->pictureRect().topLeft();
  const int steps = w().undoStack().count();
  QTest::mousePress(f.EditView1, Qt::LeftButton, {}, origin + QPoint(10, 10));
  QTest::mouseMove(f.EditView1, origin + QPoint(30, 20));
  QTest::mouseRelease(f.EditView1, Qt::LeftButton, {}, origin + QPoint(40, 30));
  EXPECT_EQ(w().edits().crop, (CropRect{10, 10, 31, 31}));
  EXPECT_EQ(w().undoStack().count(), steps + 1);
  EXPECT_EQ(e.SpinCropW->value(), 31);
  // The numbers set it too; a crop outside the picture is the build's to refuse, by name.
  e.SpinCropX->setValue(20);
  EXPECT_EQ(w().edits().crop.x, 20);
  f.undo();
  f.undo();
  EXPECT_FALSE(w().edits().crop.isSet());
  EXPECT_EQ(e.SpinCropW->value(), 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(e.LabelProblem->isVisibleTo(&e));
  // A crop beyond the picture: the window says what the build would refuse.
  e.SpinCropW->setValue(100);
  e.SpinCropH->setValue(10);
  QCoreApplication::processEvents();
  EXPECT_TRUE(e.LabelProblem->isVisibleTo(&e));
  EXPECT_FALSE(e.LabelProblem->text().isEmpty());
}

// File > Save project… and Open project…: the edits come back with the rows.
TEST_F(EditWindowTest, ProjectSavedAndOpenedThroughTheFileMenu) {
  loadFrames();
  FormGif& f = form();
  f.actionEditAnimation->trigger();
  f.formEdits().CheckYoyo->setChecked(true);
  const QString project = path(QStringLiteral("out/clip.framora"));
  prompter.saveAnswers.enqueue(project);
  f.actionSaveProject->trigger();
  ASSERT_TRUE(QFile::exists(project));
  f.formEdits().CheckYoyo->setChecked(false);
  f.SpeedButton2->click();
  prompter.openAnswers.enqueue({project});
  f.actionOpenProject->trigger();
  EXPECT_TRUE(w().edits().yoyo);
  EXPECT_TRUE(f.formEdits().CheckYoyo->isChecked());
  EXPECT_TRUE(f.editor().model().inUse(3));
}

TEST_F(EditWindowTest, TextsInBothLanguages) {
  FormGif& f = form();
  f.actionEditAnimation->trigger();
  FormEdits& e = f.formEdits();
  EXPECT_EQ(e.windowTitle(), "Edit animation");
  EXPECT_EQ(e.ButtonRemoveBefore->text(), "Remove frames before the current one");
  EXPECT_EQ(f.actionEditAnimation->text(), QString::fromUtf8("&Edit animation…"));
  EXPECT_EQ(f.actionSaveProject->text(), QString::fromUtf8("Save &project…"));
  f.state().LangEnglish = 0;
  f.ApplyLanguage();
  EXPECT_EQ(e.windowTitle(), "Animation bearbeiten");
  EXPECT_EQ(e.ButtonRemoveBefore->text(), "Bilder vor dem aktuellen entfernen");
  EXPECT_EQ(f.actionEditAnimation->text(), QString::fromUtf8("Animation be&arbeiten…"));
  EXPECT_EQ(f.actionOpenProject->text(), QString::fromUtf8("P&rojekt öffnen…"));
}

} // namespace
} // namespace framora::test
