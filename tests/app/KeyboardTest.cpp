// The main window and its dialogs driven by key events alone.
#include "app/AboutBox.h"
#include "app/AppFixture.h"
#include "app/ProgramFixture.h"
#include "videowindow/FormAvi.h"

#include <QApplication>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>

using namespace framora;
using namespace framora::test;

namespace {

class KeyboardTest : public AppFixture {
protected:
  // Starts the program and makes the main window active so that key events reach it.
  void startActive() {
    start();
    activate(form.get());
  }
  // Keys go where the focus is, as from a keyboard.
  static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // An open menu takes keys before the focused widget, and the active window takes them only
    // when nothing has focus.
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    QTest::keyClick(target, k, m);
  }
  // A dialog shown modally gets the keyboard as a window manager would give it.
  static void activate(QWidget* dialog) {
    // Sets the active window by hand and asserts it, because a test run may not activate windows
    // by itself.
    QApplication::setActiveWindow(dialog);
    ASSERT_EQ(QApplication::activeWindow(), dialog);
  }
  QStringList usedFiles() const {
    // Drops empty cells so that only rows holding a file are compared.
    QStringList out = fileColumn();
    out.removeAll(QString());
    return out;
  }
};

TEST_F(KeyboardTest, ShortcutsRunTheListCommands) {
  startActive();
  // The comma operator runs the three writes in order.
  writePicture(pic("a.bmp"), 10, 10), writePicture(pic("b.bmp"), 10, 10), writePicture(pic("c.bmp"), 10, 10);
  prompter.openAnswers.enqueue({pic("a.bmp"), pic("b.bmp"), pic("c.bmp")});
  key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(usedFiles(), QStringList({"a.bmp", "b.bmp", "c.bmp"}));

  form->StringGrid1->setFocus();
  key(Qt::Key_Home, Qt::ControlModifier);
  key(Qt::Key_Down);
  ASSERT_EQ(form->editor().currentRow(), 1);
  // Alt+Down moves b from row 1 to row 2, giving a, c, b. The current row follows b, so two Alt+Up
  // presses take b to row 0.
  key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "c.bmp", "b.bmp"}));
  key(Qt::Key_Up, Qt::AltModifier);
  key(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(usedFiles(), QStringList({"b.bmp", "a.bmp", "c.bmp"}));
  // Delete removes the current row, which holds b.
  key(Qt::Key_Delete);
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "c.bmp"}));
  // Ctrl+Z restores b; Ctrl+Shift+Z and, after another undo, Ctrl+Y both redo the removal.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(usedFiles(), QStringList({"b.bmp", "a.bmp", "c.bmp"}));
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "c.bmp"}));
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "c.bmp"}));

  // Enter and F2 open the frame options; the dialog answers to Enter and Escape.
  form->StringGrid1->setFocus();
  // whenModal has to be set up before the key that opens the dialog, because the modal run blocks
  // until the dialog closes. Ctrl+A selects the field, the typed 250 replaces it and Return
  // accepts.
  whenModal([&] {
    activate(frage);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "250");
    key(Qt::Key_Return);
  });
  key(Qt::Key_Return);
  EXPECT_EQ(form->editor().model().cell(0, FrameListModel::DelayColumn), "250");
  activate(form.get());
  // Escape cancels, so the typed 9 is dropped and 250 stays.
  whenModal([&] {
    activate(frage);
    QTest::keyClicks(QApplication::focusWidget(), "9");
    key(Qt::Key_Escape);
  });
  key(Qt::Key_F2);
  EXPECT_EQ(form->editor().model().cell(0, FrameListModel::DelayColumn), "250");
  EXPECT_FALSE(frage->isVisible());
  activate(form.get());  // back from the dialog, as a window manager does

  // Ctrl+Return and Ctrl+L lead to the create and load gif calls checked below.
  key(Qt::Key_Return, Qt::ControlModifier);
  key(Qt::Key_L, Qt::ControlModifier);
  prompter.saveAnswers.enqueue(root.filePath("t.csv"));
  key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(QFile::exists(root.filePath("t.csv")));
  prompter.openAnswers.enqueue({root.filePath("t.csv")});
  // Ctrl+N empties the list; the queued answer serves Ctrl+Shift+O, which reads back the t.csv
  // saved with Ctrl+S.
  key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(usedFiles().isEmpty());
  key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "c.bmp"})) << "the template came back";
  prompter.openAnswers.enqueue({pic("b.bmp")});
  key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "c.bmp", "b.bmp"}));
  key(Qt::Key_F1);
  key(Qt::Key_Q, Qt::ControlModifier);
  // F1 asks for help on context 1, and Ctrl+Q releases the GIF library and closes the window.
  EXPECT_EQ(calls.mid(calls.indexOf("create")),
            QStringList({"create", "load gif", "help 1", "release gif"}));
  EXPECT_FALSE(form->isVisible());
}

TEST_F(KeyboardTest, TabReachesEveryControlInReadingOrderAndLeavesTheGrid) {
  startActive();
  const QStringList order = {"SpeedButton1",  "SpeedButtonAdd", "SpeedButtonSettings", "SpeedButtonView",
                             "SpeedButton2",  "SpeedButtonDel", "SpeedButtonUp",       "SpeedButtonDown",
                             "SpeedButtonRecord", "EditPfad",      "StringGrid1",    "EditWidth",           "EditHeight",
                             "EditAnzahl",    "SpeedButtonCreate", "SpeedButtonLoad",  "SpeedButtonBrowser",
                             "CheckBoxLoop",  "CheckBoxTrans",  "CheckBoxOpt",         "ButtonPick",
                             "ComboBoxEncoder", "ButtonStart",   "ButtonStop"};
  form->SpeedButton1->setFocus();
  QStringList seen;
  // One Tab per name; after the last name, focus wraps to the first.
  for (int i = 0; i < order.size(); ++i) {
    seen << QApplication::focusWidget()->objectName();
    key(Qt::Key_Tab);
  }
  EXPECT_EQ(seen, order);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "SpeedButton1") << "round again";
  key(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "ButtonStop");
  // Space on a focused tool button or check box works it.
  form->CheckBoxLoop->setFocus();
  key(Qt::Key_Space);
  // Space toggles the focused check box, after which the loop option reads false.
  EXPECT_FALSE(form->workspace().options().loop);
}

TEST_F(KeyboardTest, MenusOpenWithAltAndTheirLettersAndF10) {
  struct Case {
    const char* system;
    Qt::Key menuKey;
    const char* menu;
    Qt::Key entryKey;
    const char* action;
  };
  // The letters follow the language: File opens with F in English and D in German, Edit with E or
  // B, and Options with O in both.
  const Case cases[] = {
      {"English", Qt::Key_F, "File1", Qt::Key_O, "actionOpenImages"},
      {"English", Qt::Key_E, "Edit1", Qt::Key_M, "actionRemove"},
      {"English", Qt::Key_O, "Options1", Qt::Key_H, "Hilfe1"},
      {"Deutsch", Qt::Key_D, "File1", Qt::Key_F, "actionOpenImages"},
      {"Deutsch", Qt::Key_B, "Edit1", Qt::Key_E, "actionRemove"},
      {"Deutsch", Qt::Key_O, "Options1", Qt::Key_H, "Hilfe1"},
  };
  for (const Case& c : cases) {
    systemLanguage = c.system;
    // Removes saved settings so the language comes from systemLanguage.
    QFile::remove(settingsPath());
    startActive();
    auto* action = form->findChild<QAction*>(c.action);
    ASSERT_TRUE(action) << c.action;
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    key(c.menuKey, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget()) << c.system << " " << c.menu;
    EXPECT_EQ(QApplication::activePopupWidget()->objectName(), c.menu) << c.system;
    key(c.entryKey);
    EXPECT_EQ(triggered, 1) << c.system << " " << c.action;
    EXPECT_FALSE(QApplication::activePopupWidget());
    form->close();
    // Each case gets a fresh window in its own language.
    form.reset();
  }
  startActive();
  // F10 opens the first menu, with no letter needed.
  key(Qt::Key_F10);
  ASSERT_TRUE(QApplication::activePopupWidget());
  EXPECT_EQ(QApplication::activePopupWidget()->objectName(), "File1");
  key(Qt::Key_Escape);
}

// A letter used twice in one menu would make Alt+letter pick the first entry only.
TEST_F(KeyboardTest, AcceleratorsAreUniqueInEveryMenuInBothLanguages) {
  for (const char* system : {"English", "Deutsch"}) {
    systemLanguage = system;
    QFile::remove(settingsPath());
    start();
    QList<QMenu*> menus = {form->File1, form->Edit1, form->Options1};
    QStringList titles;
    for (QMenu* m : menus) titles << m->title();
    // Index 0 stands for the menu bar, whose entries are the menu titles; index i ≥ 1 checks
    // menus[i - 1].
    titles.prepend(QString());  // the bar itself first
    for (int i = 0; i <= menus.size(); ++i) {
      QStringList texts = i == 0 ? titles.mid(1) : QStringList();
      if (i > 0)
        for (QAction* a : menus[i - 1]->actions())
          if (!a->isSeparator()) texts << a->text();
      QStringList letters;
      for (const QString& t : texts) {
        // Takes the first & that is followed by a character other than &, so an escaped && is not
        // counted as an accelerator.
        const auto m = QRegularExpression("&([^&])").match(t);
        ASSERT_TRUE(m.hasMatch()) << system << ": no accelerator in " << t.toStdString();
        letters << m.captured(1).toLower();
      }
      // The set is as large as the list only when no letter repeats, ignoring case.
      EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
          << system << ": " << texts.join(" | ").toStdString();
    }
    form.reset();
  }
}

TEST_F(KeyboardTest, ToolTipsNameTheKeys) {
  start();
  EXPECT_EQ(form->SpeedButton1->toolTip(), "Load images(GIF/BMP) (Ctrl+O)");
  EXPECT_EQ(form->SpeedButtonUp->toolTip(), "Position selected image up (Alt+Up)");
  EXPECT_EQ(form->SpeedButtonCreate->toolTip(), "Create animated GIF (Ctrl+Return)");
}

TEST_F(KeyboardTest, SettingsDialogFromTheKeyboard) {
  startActive();
  bool sawDialog = false;
  whenModal([&] {
    sawDialog = config->isVisible();
    activate(config);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    QStringList seen;
    // Twelve Tab presses; the checks ask only that the delay field and the save button are
    // reached, not their order.
    for (int i = 0; i < 12; ++i) {
      seen << QApplication::focusWidget()->objectName();
      key(Qt::Key_Tab);
    }
    EXPECT_TRUE(seen.contains("EditMs")) << seen.join(",").toStdString();
    EXPECT_TRUE(seen.contains("SpeedButtonSave")) << seen.join(",").toStdString();
    key(Qt::Key_Escape);
  });
  // Alt+F then T opens the settings dialog, whose modal run executes the body above.
  key(Qt::Key_F, Qt::AltModifier);
  key(Qt::Key_T);
  EXPECT_TRUE(sawDialog);
  EXPECT_FALSE(config->isVisible());
}

} // namespace

namespace {

using ProgramKeyboardTest = ProgramFixture<>;

// The about box and the video window open from the menus by keys and close with Escape; in the
// video window Tab walks its buttons.
TEST_F(ProgramKeyboardTest, AboutBoxAndVideoWindowFromTheKeyboard) {
  FormGif& f = form();
  QApplication::setActiveWindow(&f);
  // The same key routing as KeyboardTest::key, for a fixture that lacks it.
  auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    QTest::keyClick(target, k, m);
  };
  struct Case {
    Qt::Key menu, entry;
    QWidget* window;
  };
  const Case cases[] = {{Qt::Key_O, Qt::Key_I, static_cast<QWidget*>(&program->aboutBox())},
                        {Qt::Key_F, Qt::Key_V, static_cast<QWidget*>(&program->formAvi())}};
  for (const Case& c : cases) {
    bool shown = false;
    QStringList tabbed;
    whenModal([&] {
      shown = c.window->isVisible();
      QApplication::setActiveWindow(c.window);
      for (int i = 0; i < 4; ++i) {
        // Names are recorded only while some widget has focus; the check below requires at least
        // one.
        if (QWidget* w = QApplication::focusWidget()) tabbed << w->objectName();
        key(Qt::Key_Tab);
      }
      key(Qt::Key_Escape);
    });
    key(c.menu, Qt::AltModifier);
    key(c.entry);
    EXPECT_TRUE(shown) << c.window->objectName().toStdString();
    EXPECT_FALSE(c.window->isVisible()) << c.window->objectName().toStdString();
    EXPECT_FALSE(tabbed.isEmpty()) << c.window->objectName().toStdString() << " has a control with the focus";
    // Makes the main window active again so that the next case's menu keys reach it.
    QApplication::setActiveWindow(&f);
  }
}

} // namespace
