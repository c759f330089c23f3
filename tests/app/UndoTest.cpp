// Every kind of change to the workspace is one undo step: undone it gives back the state
// before, redone the state after, and Edit > Undo names it.
#include "app/AppFixture.h"
#include "app/ProgramFixture.h"
#include "videowindow/FormAvi.h"
#include "video/FrameListSink.h"

#include <QRadioButton>

using namespace framora;
using namespace framora::test;

namespace {

struct StepCase {
  // The step name shown after "&Undo " and "&Redo ", and the change that should make that one
  // step.
  const char* undoText;
  std::function<void()> change;
};

class UndoTest : public AppFixture {
protected:
  Workspace& workspace() { return form->workspace(); }
  // Every case starts from the same five-picture list with row 1 selected.
  void openFiveFrames() {
    openPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
    selectRows(1, 1);
  }
};

// Queues the answers for the modal frame options window: a delay, the second radio button, then
// Ok. It must be called before the click that opens the window.
void frameOptionsOk(FormFrage* frage, const char* delay) {
  whenModal([frage, delay] {
    frage->EditDelay->setText(delay);
    frage->findChild<QRadioButton*>("RadioGroup1Item2")->click();
    frage->SpeedButtonOk->click();
  });
}

} // namespace

TEST_F(UndoTest, EveryKindOfStepIsUndoneAndRedone) {
  // Files used by the cases: a picture in another folder, two pictures to drop, and a template
  // with two rows.
  QDir().mkpath(pic("elsewhere"));
  writePicture(pic("elsewhere/x.bmp"), 12, 12);
  QDir().mkpath(root.filePath("dropped"));
  for (const char* n : {"img10.bmp", "img2.bmp"}) writePicture(root.filePath(QStringLiteral("dropped/") + n), 8, 8);
  writeBytes(root.filePath("in.csv"), "/anim/\r\na.bmp;500;0\r\nb.bmp;250;2\r\n100;80;2\r\n");
  const std::vector<StepCase> cases = {
      {"Open images", [this] { prompter.openAnswers.enqueue({pic("x.bmp")}), writePicture(pic("x.bmp"), 5, 5), form->SpeedButton1->click(); }},
      {"Open images", [this] { form->SpeedButton1->click(); }},  // cancelled: the list is gone
      {"Add images", [this] { prompter.openAnswers.enqueue({pic("a.bmp"), pic("b.bmp")}), form->SpeedButtonAdd->click(); }},
      {"Add images", [this] {  // another folder: a new list
         prompter.openAnswers.enqueue({pic("elsewhere/x.bmp")});
         form->SpeedButtonAdd->click();
       }},
      {"Remove 3 frames", [this] { selectRows(1, 3), form->SpeedButtonDel->click(); }},
      {"Remove 1 frame", [this] { form->SpeedButtonDel->click(); }},
      {"Move frame up", [this] { form->SpeedButtonUp->click(); }},
      {"Move frame down", [this] { form->SpeedButtonDown->click(); }},
      {"Move 2 frames", [this] { form->workspace().moveRows(0, 1, 4); }},
      {"New list", [this] { form->SpeedButton2->click(); }},
      {"Frame options", [this] { frameOptionsOk(frage, "120"), form->SpeedButtonSettings->click(); }},
      {"Open template", [this] { prompter.openAnswers.enqueue({root.filePath("in.csv")}), form->Opentemplate1->trigger(); }},
      {"Drop files", [this] { form->dropPaths({root.filePath("dropped")}, FileTarget::List); }},
      {"Edit folder", [this] { QTest::keyClicks(form->EditPfad, "xyz"); }},
      {"Edit width", [this] { QTest::keyClicks(form->EditWidth, "0"); }},
      {"Edit height", [this] { QTest::keyClick(form->EditHeight, Qt::Key_Delete); }},  // a character, not the rows
      {"Edit frame count", [this] { QTest::keyClicks(form->EditAnzahl, "7"); }},
      {"Loop", [this] { emit form->LabelLoop->clicked(); }},
      {"Transparent", [this] { form->CheckBoxTrans->click(); }},
      {"Optimize", [this] { form->CheckBoxOpt->click(); }},
      {"Pick transparent color", [this] { form->setTransparentColour(QColor(1, 2, 3)); }},
      {"Encoder", [this] { form->workspace().setBest(!form->workspace().options().best); }},
      {"Quality", [this] { form->workspace().setQuality(30); }},
      {"Maximum size", [this] { form->workspace().setMaxBytes(500000); }},
  };
  start();
  // For each case: change, undo, redo, undo again, comparing snapshots each time. At the end it
  // also checks that the boxes and edits show the restored state.
  for (const StepCase& c : cases) {
    openFiveFrames();
    QUndoStack& stack = workspace().undoStack();
    const int stepsBefore = stack.index();
    const WorkspaceSnapshot before = workspace().snapshot();
    c.change();
    const WorkspaceSnapshot after = workspace().snapshot();
    // The change must really alter the state; otherwise the undo checks below would pass without
    // proving anything.
    ASSERT_FALSE(after.sameContent(before)) << c.undoText;
    EXPECT_EQ(stack.index(), stepsBefore + 1) << c.undoText << ": one step";
    EXPECT_EQ(form->actionUndo->text(), QStringLiteral("&Undo ") + c.undoText);
    form->actionUndo->trigger();
    EXPECT_TRUE(workspace().snapshot().sameContent(before)) << c.undoText << " undone";
    EXPECT_EQ(form->actionRedo->text(), QStringLiteral("&Redo ") + c.undoText);
    form->actionRedo->trigger();
    EXPECT_TRUE(workspace().snapshot().sameContent(after)) << c.undoText << " redone";
    form->actionUndo->trigger();
    EXPECT_TRUE(workspace().snapshot().sameContent(before)) << c.undoText << " undone again";
    EXPECT_EQ(form->CheckBoxLoop->isChecked(), before.options.loop) << c.undoText << ": boxes show the options";
    EXPECT_EQ(form->EditPfad->text(), before.folder) << c.undoText << ": edits show the texts";
  }
}

TEST_F(UndoTest, NothingChangedIsNoStepAndTheMenuSaysSoInGerman) {
  systemLanguage = "Deutsch";
  start();
  EXPECT_FALSE(form->actionUndo->isEnabled());
  form->SpeedButton1->click();  // cancelled on the empty list: nothing to undo
  form->SpeedButtonUp->click();
  // A cancelled open on the empty list and a move with nothing to move add no step.
  EXPECT_EQ(workspace().undoStack().count(), 0);
  EXPECT_EQ(form->actionUndo->text(), "&Rückgängig");
  openFiveFrames();
  selectRows(0, 2);
  form->SpeedButtonDel->click();
  // In German the step name follows a colon after the menu word, and the count is part of the
  // name.
  EXPECT_EQ(form->actionUndo->text(), "&Rückgängig: 3 Bilder entfernen");
  EXPECT_TRUE(form->actionUndo->isEnabled());
  EXPECT_FALSE(form->actionRedo->isEnabled());
}

TEST_F(UndoTest, TypingIntoOneEditIsOneStepAndTheRowComesBackCurrent) {
  start();
  openFiveFrames();
  selectRows(3, 3);
  form->SpeedButtonDel->click();
  QTest::keyClicks(form->EditWidth, "12");
  // Two separate typing runs into the same edit merge into one "Edit width" step.
  QTest::keyClicks(form->EditWidth, "3");
  EXPECT_EQ(form->actionUndo->text(), "&Undo Edit width");
  form->actionUndo->trigger();
  // One undo takes back both runs ("123"), and the width shows its value from before the typing.
  EXPECT_EQ(form->EditWidth->text(), "10");
  form->actionUndo->trigger();
  // The second undo brings back d.bmp, the removed row 3, and makes that row current again.
  EXPECT_EQ(fileColumn().mid(0, 5), QStringList({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}));
  EXPECT_EQ(form->editor().currentRow(), 3) << "the removed row is current again";
}

namespace {

using ProgramUndoTest = ProgramFixture<>;

// Load GIF and the video window write the list outside the window's own commands.
TEST_F(ProgramUndoTest, AFailedLoadAndVideoFramesAreUndoneToo) {
  FormGif& f = form();
  for (const char* n : {"a.bmp", "b.bmp"}) writePicture(path(QStringLiteral("pics/") + n), 10, 10);
  prompter.openAnswers.enqueue({path("pics/a.bmp"), path("pics/b.bmp")});
  f.SpeedButton1->click();
  const WorkspaceSnapshot opened = f.workspace().snapshot();

  writeBytes(path("pics/broken.gif"), "GIF89a this is not a GIF");
  prompter.openAnswers.enqueue({path("pics/broken.gif")});
  f.SpeedButtonLoad->click();
  ASSERT_FALSE(prompter.messages.isEmpty()) << "the load failed";
  // The failed load had already emptied the list, and that emptying is the one step that undo
  // takes back.
  EXPECT_EQ(f.editor().model().cell(0, FrameListModel::FileColumn), "") << "and emptied the list first";
  EXPECT_EQ(f.actionUndo->text(), "&Undo Load animated GIF");
  f.actionUndo->trigger();
  EXPECT_TRUE(f.workspace().snapshot().sameContent(opened));

  // Frames from the video window's sink replace the list as one step with their own name.
  program->formAvi().frameListSink->replaceFrames("/video/", {{"avframe01.bmp", "40", "0"}}, 1);
  EXPECT_EQ(f.editor().model().cell(0, FrameListModel::FileColumn), "avframe01.bmp");
  EXPECT_EQ(f.actionUndo->text(), "&Undo Frames from video or recording");
  f.actionUndo->trigger();
  EXPECT_TRUE(f.workspace().snapshot().sameContent(opened));
}

} // namespace
