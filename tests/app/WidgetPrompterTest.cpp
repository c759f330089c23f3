/*
 * Drives WidgetPrompter with real Qt dialogs. Each test schedules a zero-delay timer before
 * calling a blocking prompter method. That timer runs inside the dialog's modal event loop, finds
 * the active modal widget, reads or drives it, and closes it so the call returns. Message boxes
 * are checked for title, text, icon and a single Ok button per kind. The save dialog is checked
 * for asking before it replaces an existing file.
 */
#include "app/WidgetPrompter.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using framora::MessageKind;
using framora::WidgetPrompter;

TEST(WidgetPrompter, MessageBoxesHaveTheirKindsIconAndCaption) {
  struct Case {
    MessageKind kind;
    QString caption;
    QString expectedTitle;
    QMessageBox::Icon icon;
  } cases[] = {
      {MessageKind::Error, "", "Error", QMessageBox::Critical},
      {MessageKind::Warning, "Error", "Error", QMessageBox::Warning},
      {MessageKind::Information, "", "Information", QMessageBox::Information},
  };
  WidgetPrompter prompter;
  for (const auto& c : cases) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The timer fires only once message() has entered the box's modal loop, so the box is the
    // active modal widget by then.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      box->accept();
    });
    prompter.message(c.kind, "Could not open webpage!", c.caption);
    EXPECT_EQ(title, c.expectedTitle);
    EXPECT_EQ(text, "Could not open webpage!");
    EXPECT_EQ(icon, c.icon);
  }
}

// Choosing a file that exists in the save dialog asks before it is replaced.
TEST(WidgetPrompter, SaveDialogAsksBeforeReplacingAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString existing = dir.filePath("old.gif");
  QFile f(existing);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  WidgetPrompter prompter;
  // Declining is tried first and then accepting, each on the same existing file.
  for (const bool replace : {false, true}) {
    bool asked = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Armed before accept, this fires once the replace question has opened over the dialog.
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        asked = box != nullptr;
        if (box) box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        // Declining leaves the file dialog open, so it is rejected next turn and saveFileName
        // returns an empty string.
        if (!replace) QTimer::singleShot(0, dialog, &QFileDialog::reject);
      });
      dialog->selectFile(existing);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen = prompter.saveFileName("GIF Image (*.gif)", dir.path(), "animation.gif");
    EXPECT_TRUE(asked);
    EXPECT_EQ(chosen, replace ? existing : QString());
  }
}
