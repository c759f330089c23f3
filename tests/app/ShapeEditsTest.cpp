// The shaping edits in the working state: each change one undo step, and the project file,
// saved and opened again, gives back the whole state.
#include "app/AppFixture.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace framora;
using namespace framora::test;

namespace {

class ShapeEditsTest : public AppFixture {
protected:
  // Shortcut to the main window's workspace, which holds the edits and the undo stack.
  Workspace& workspace() { return form->workspace(); }
};

TEST_F(ShapeEditsTest, EachEditIsOneStepUndoneAndRedone) {
  struct Case {
    const char* undoText;
    Edits edits;
  };
  // Each case sets a single field of Edits and leaves the rest at their defaults. undoText is the
  // step name shown after "&Undo ".
  const Case cases[] = {
      {"Trim", {.trimFirst = 2, .trimLast = 4}},
      {"Remove duplicates", {.dedupeThreshold = 3}},
      {"Frame rate", {.maxFps = 10}},
      {"Reverse", {.reverse = true}},
      {"Yo-yo", {.yoyo = true}},
      {"Speed", {.speed = 2}},
      {"Crop", {.crop = {1, 1, 5, 5}}},
      {"Rotate", {.rotate = 90}},
      {"Flip", {.flip = Flip::Horizontal}},
      {"Resize", {.resize = {.percent = 50, .resampler = Resampler::Nearest}}},
      {"Caption", {.caption = {.text = QStringLiteral("Hi")}}},
  };
  start();
  openPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
  QUndoStack& stack = workspace().undoStack();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.undoText);
    const int before = stack.index();
    workspace().setEdits(c.edits);
    workspace().setEdits(c.edits);  // the same again: no step
    // Two equal calls in a row add exactly one step, because setting an unchanged value pushes
    // nothing.
    EXPECT_EQ(stack.index(), before + 1);
    EXPECT_EQ(form->actionUndo->text(), QStringLiteral("&Undo ") + c.undoText);
    form->actionUndo->trigger();
    // Each case is undone at the end of the loop, so undo always goes back to the default Edits.
    EXPECT_TRUE(workspace().edits() == Edits{});
    form->actionRedo->trigger();
    EXPECT_TRUE(workspace().edits() == c.edits);
    form->actionUndo->trigger();
  }
  // Dragging a crop is one step.
  for (int w = 2; w < 6; ++w) workspace().setEdits({.crop = {0, 0, w, w}});
  form->actionUndo->trigger();
  EXPECT_TRUE(workspace().edits() == Edits{});
}

TEST_F(ShapeEditsTest, AProjectGivesBackTheWholeState) {
  start();
  openPictures({"a.bmp", "b.bmp", "c.bmp"});
  workspace().setBest(true);
  workspace().setTransparent(true);
  workspace().setTransparentColour({1, 2, 3});
  workspace().setWidthText(QStringLiteral("8"));
  // Fields not named here stay at their defaults and are saved as such.
  workspace().setEdits({.trimFirst = 2, .speed = 0.5, .rotate = 270, .caption = {.text = QStringLiteral("Hallo")}});
  const WorkspaceSnapshot saved = workspace().snapshot();
  const QString file = root.filePath("p.framora");
  ASSERT_TRUE(workspace().saveProject(file));

  // The list, the edits and the encoder are all changed, so that the open below has something to
  // restore.
  workspace().newList();
  workspace().setEdits({});
  workspace().setBest(false);
  ASSERT_FALSE(workspace().snapshot().sameContent(saved));
  const WorkspaceSnapshot before = workspace().snapshot();
  ASSERT_TRUE(workspace().openProject(file));
  EXPECT_TRUE(workspace().snapshot().sameContent(saved));
  // Opening a project is itself one undo step, and undoing it returns to the state before the
  // open.
  EXPECT_EQ(form->actionUndo->text(), QStringLiteral("&Undo Open project"));
  form->actionUndo->trigger();
  EXPECT_TRUE(workspace().snapshot().sameContent(before));

  // What is no project changes nothing and says so.
  writeBytes(root.filePath("bad.framora"), "{\"version\": 1, \"rows\": 5}");
  EXPECT_FALSE(workspace().openProject(root.filePath("bad.framora")));
  EXPECT_TRUE(workspace().snapshot().sameContent(before));
  ASSERT_FALSE(prompter.messages.isEmpty());
  EXPECT_TRUE(prompter.messages.last().text.contains("\"rows\"")) << prompter.messages.last().text.toStdString();
}

} // namespace
