// Drops on the window, thumbnails in the grid, Qt's own texts in German, the window's place.
#include "app/AppFixture.h"
#include "app/ThumbnailCache.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDragEnterEvent>
#include <QLibraryInfo>
#include <QMimeData>
#include <QSignalSpy>

using namespace framora;
using namespace framora::test;

namespace {

// Adds drag-and-drop helpers to the app fixture; they deliver the events straight to a widget
// without a real drag.
class DesktopTest : public AppFixture {
protected:
  // Drops `data` at `pos` of `target` as the platform's drag would deliver it; true when taken.
  static bool drop(QWidget* target, QMimeData* data, QPoint pos = {5, 5}) {
    // The enter event decides: a widget that rejects it never receives the move or the drop, as
    // with a real drag.
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
  }
  // The caller owns the returned data; the tests keep it in a unique_ptr while the events use it.
  static QMimeData* files(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
  }
  // Empty cells in the file column are removed, so only rows that name a file are compared.
  QStringList usedFiles() const {
    QStringList out = fileColumn();
    out.removeAll(QString());
    return out;
  }
};

TEST_F(DesktopTest, DroppedFilesAndFoldersFollowTheAddRules) {
  QDir().mkpath(root.filePath("seq"));
  for (const char* n : {"img10.bmp", "img2.bmp", "IMG1.bmp", "img3.png"})
    writePicture(root.filePath(QStringLiteral("seq/") + n), 8, 8);
  // The text file in the folder must be left out of the list.
  writeBytes(root.filePath("seq/notes.txt"), "not a picture");
  writePicture(pic("x.bmp"), 30, 20);
  writePicture(pic("y.bmp"), 10, 40);
  writeBytes(pic("clip.mp4"), "");
  writeBytes(pic("anim.gif"), "GIF89a");
  // writePicture always saves BMP data, so img3.png is rewritten here as a real PNG.
  QImage(4, 4, QImage::Format_RGB32).save(root.filePath("seq/img3.png"), "PNG");

  start();
  // Holds the current drop's data until the next case replaces it.
  std::unique_ptr<QMimeData> keep;
  QWidget* grid = form->StringGrid1->viewport();
  struct Case {
    const char* name;
    QWidget* target;
    QStringList paths;
    QStringList rows;   // the list's files after the drop
    QString folder;     // EditPfad after the drop
    QString call;       // what the program was asked to do, if anything
  };
  const QString seq = QDir::toNativeSeparators(root.filePath("seq")) + "/";
  const QString pics = QDir::toNativeSeparators(this->pics()) + "/";
  // The cases run in order on one window, each starting from the list the previous case left. The
  // folder case expects natural order that ignores case: IMG1, img2, img3, img10.
  const Case cases[] = {
      {"a folder: its pictures in natural order, a new list", grid, {root.filePath("seq")},
       {"IMG1.bmp", "img2.bmp", "img3.png", "img10.bmp"}, seq, {}},
      {"a picture of another folder: a new list", grid, {pic("x.bmp")}, {"x.bmp"}, pics, {}},
      {"a picture of the same folder: appended", grid, {pic("y.bmp")}, {"x.bmp", "y.bmp"}, pics, {}},
      {"on the preview pictures join too", form->PanelAnim, {pic("y.bmp")}, {"x.bmp", "y.bmp", "y.bmp"}, pics, {}},
      {"a GIF on the preview loads it", form->PanelAnim, {pic("anim.gif")}, {"x.bmp", "y.bmp", "y.bmp"}, pics,
       "load gif anim.gif"},
      {"a GIF on the list is a picture", grid, {pic("anim.gif")}, {"x.bmp", "y.bmp", "y.bmp", "anim.gif"}, pics, {}},
      {"a video opens the video window", grid, {pic("clip.mp4")}, {"x.bmp", "y.bmp", "y.bmp", "anim.gif"}, pics,
       "video clip.mp4"},
  };
  for (const Case& c : cases) {
    calls.clear();
    keep.reset(files(c.paths));
    EXPECT_TRUE(drop(c.target, keep.get())) << c.name;
    EXPECT_EQ(usedFiles(), c.rows) << c.name << ": " << usedFiles().join(",").toStdString();
    EXPECT_EQ(form->EditPfad->text(), c.folder) << c.name;
    EXPECT_EQ(calls.join(","), c.call) << c.name;
  }
  // x.bmp, 30 pixels wide, began the last new list, so its width sets the field.
  EXPECT_EQ(form->EditWidth->text(), "30") << "the new list measured its pictures";
}

TEST_F(DesktopTest, FilesOfTheCommandLineOpenOnceTheWindowIsUp) {
  writePicture(pic("x.bmp"), 30, 20);
  writePicture(pic("y.bmp"), 10, 40);
  // clip.mp4 is empty, yet it still goes to the video window.
  writeBytes(pic("clip.mp4"), "");
  // 1 x 1 GIF89a files.
  const QByteArray gif = QByteArray::fromHex(
      "47494638396101000100f00000ff000000000021f90400000000002c00000000010001000002024401003b");
  writeBytes(pic("a.gif"), gif);
  writeBytes(pic("b.gif"), gif);
  struct Case {
    const char* name;
    QStringList paths;
    QStringList rows;  // the list's files
    QString width;     // measured as Open measures
    QString call;      // what the program was asked to do, if anything
  };
  // With several GIFs, each one-pixel GIF becomes a frame, so the measured width is 1; a single
  // GIF is loaded instead and leaves the list empty.
  const Case cases[] = {
      {"no files: nothing opens", {}, {}, {}, {}},
      {"pictures: a new list", {pic("x.bmp"), pic("y.bmp")}, {"x.bmp", "y.bmp"}, "30", {}},
      {"one GIF: loaded as Load GIF", {pic("a.gif")}, {}, {}, "load gif a.gif"},
      {"several GIFs: frames of a new list", {pic("a.gif"), pic("b.gif")}, {"a.gif", "b.gif"}, "1", {}},
      {"a video: the video window", {pic("x.bmp"), pic("clip.mp4")}, {}, {}, "video clip.mp4"},
  };
  for (const Case& c : cases) {
    calls.clear();
    // start() builds a new window each time, so each case begins without a list.
    start(c.paths);
    // The start files are opened from the event loop, not inside show().
    EXPECT_TRUE(usedFiles().isEmpty()) << c.name << ": nothing before the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(usedFiles(), c.rows) << c.name << ": " << usedFiles().join(",").toStdString();
    // The update check and the start screen come from the start sequence and are not part of a
    // case's result.
    calls.removeAll("update check");
    calls.removeAll("start screen 1");
    EXPECT_EQ(calls.join(","), c.call) << c.name;
    EXPECT_TRUE(prompter.messages.isEmpty()) << c.name;
    EXPECT_EQ(form->EditWidth->text(), c.width) << c.name;
  }

  // A missing file and one of no picture kind get the messages Open gives for them.
  writeBytes(pic("notes.txt"), "not a picture");
  // For each bad file, the menu's messages are recorded first; the same file given at start must
  // then yield the same texts and kinds in the same order.
  for (const QString& bad : {pic("missing.bmp"), pic("notes.txt"), pic("gone.png")}) {
    start();
    prompter.openAnswers.enqueue({bad});
    form->SpeedButton1->click();
    const auto fromMenu = prompter.messages;
    // Without a message from Open, the comparison below would prove nothing.
    ASSERT_FALSE(fromMenu.isEmpty()) << bad.toStdString();
    prompter.messages.clear();
    start({bad});
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), fromMenu.size()) << bad.toStdString();
    for (int i = 0; i < fromMenu.size(); ++i) {
      EXPECT_EQ(prompter.messages[i].text, fromMenu[i].text);
      EXPECT_EQ(prompter.messages[i].kind, fromMenu[i].kind);
    }
    prompter.messages.clear();
  }
}

TEST_F(DesktopTest, RecentFilesAreKeptNewestFirstWithoutTheGoneOnes) {
  start();
  writePicture(pic("x.bmp"), 30, 20);
  for (const char* n : {"a.gif", "b.gif"}) writeBytes(pic(n), "GIF89a");
  // a.gif is noted first, then the saved template, then b.gif and a.gif again, so a.gif moves to
  // the top instead of appearing twice.
  form->workspace().noteRecentFile(pic("a.gif"));
  openPictures({"x.bmp"});
  prompter.saveAnswers.enqueue(pic("list"));  // the extension comes with the save
  form->Vorlagespeichern1->trigger();
  form->workspace().noteRecentFile(pic("b.gif"));
  form->workspace().noteRecentFile(pic("a.gif"));
  EXPECT_EQ(form->workspace().recentFiles(), QStringList({pic("a.gif"), pic("b.gif"), pic("list.csv")}));

  // Removing b.gif before the restart checks that files no longer on disk are left out of the
  // menu.
  QFile::remove(pic("b.gif"));
  form->close();
  start();  // kept across starts, in the window settings file
  // The Recent submenu is filled when the File menu is about to show, so that signal is emitted by
  // hand.
  emit form->File1->aboutToShow();
  QStringList entries;
  for (QAction* a : form->Recent1->actions()) entries << a->text();
  // Each entry is numbered with an accelerator followed by two spaces before the path.
  EXPECT_EQ(entries, QStringList({"&1  " + pic("a.gif"), "&2  " + pic("list.csv")}));
  EXPECT_TRUE(form->Recent1->isEnabled());

  calls.clear();
  form->Recent1->actions().at(0)->trigger();
  EXPECT_EQ(calls, QStringList({"load gif a.gif"}));
  form->Recent1->actions().at(1)->trigger();
  EXPECT_EQ(usedFiles(), QStringList({"x.bmp"})) << "the template loaded";
  EXPECT_EQ(form->workspace().recentFiles().first(), pic("list.csv")) << "and moved to the top";
  EXPECT_TRUE(prompter.messages.isEmpty());

  // Noting two more files than the limit keeps only MaxRecentFiles entries, with the last one
  // noted at the top.
  for (int i = 0; i < Workspace::MaxRecentFiles + 2; ++i) {
    writeBytes(pic(QStringLiteral("%1.gif").arg(i)), "GIF89a");
    form->workspace().noteRecentFile(pic(QStringLiteral("%1.gif").arg(i)));
  }
  EXPECT_EQ(form->workspace().recentFiles().size(), Workspace::MaxRecentFiles);
  EXPECT_EQ(form->workspace().recentFiles().first(), pic("11.gif"));
}

TEST_F(DesktopTest, RowsDraggedWithinTheGridMoveAsOneStep) {
  start();
  openPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  FrameListModel& m = form->editor().model();
  QTableView* grid = form->StringGrid1;
  // Three indexes over rows 0 and 1 count as two rows, each taken once.
  std::unique_ptr<QMimeData> data(m.mimeData({m.index(0, 1), m.index(1, 1), m.index(1, 2)}));
  EXPECT_EQ(FrameListModel::draggedRows(data.get()), QList<int>({0, 1}));
  const QRect d = grid->visualRect(m.index(3, 1));
  // The point lies just above the bottom of row 3, so the rows go below d rather than before it.
  drop(grid->viewport(), data.get(), QPoint(d.left() + 5, d.bottom() - 1));  // below d
  EXPECT_EQ(usedFiles(), QStringList({"c.bmp", "d.bmp", "a.bmp", "b.bmp"}));
  EXPECT_EQ(form->editor().currentRow(), 2) << "the first moved row is current";
  // A single undo restores the whole move.
  form->actionUndo->trigger();
  EXPECT_EQ(usedFiles(), QStringList({"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));
  const QRect a = grid->visualRect(m.index(0, 1));
  std::unique_ptr<QMimeData> last(m.mimeData({m.index(3, 1)}));
  // Near the top of row 0, the dropped row goes in before a.
  drop(grid->viewport(), last.get(), QPoint(a.left() + 5, a.top() + 1));  // above a
  EXPECT_EQ(usedFiles(), QStringList({"d.bmp", "a.bmp", "b.bmp", "c.bmp"}));
}

TEST(ThumbnailCacheTest, DecodedAwayFromTheCallerAndAgainWhenTheFileChanges) {
  QTemporaryDir dir;
  const QString wide = writePicture(dir.filePath("wide.bmp"), 80, 40, qRgb(200, 10, 10));
  writeBytes(dir.filePath("broken.bmp"), "BM nothing");
  // Here an 80 x 40 picture comes back as 20 x 10 and a 40 x 40 one as 20 x 20.
  ThumbnailCache cache(20);
  QSignalSpy ready(&cache, &ThumbnailCache::ready);
  // thumbnail() returns at once; a null image means the decode is still pending or has failed.
  EXPECT_TRUE(cache.thumbnail(wide).isNull()) << "not there yet";
  EXPECT_TRUE(cache.thumbnail(dir.filePath("broken.bmp")).isNull());
  EXPECT_TRUE(cache.thumbnail(dir.filePath("missing.bmp")).isNull());
  // Waiting for the workers and then running the event loop delivers the ready signals; the three
  // requests give two.
  cache.waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(ready.count(), 2);
  QImage small = cache.thumbnail(wide);
  EXPECT_EQ(small.size(), QSize(20, 10));
  // The centre pixel keeps the picture's colour after scaling.
  EXPECT_EQ(QColor(small.pixel(10, 5)), QColor(200, 10, 10));
  EXPECT_TRUE(cache.thumbnail(dir.filePath("broken.bmp")).isNull()) << "no picture, and no second try";

  // A file replaced on disk (a newer modification time) is decoded again.
  writePicture(wide, 40, 40, qRgb(10, 200, 10));
  QFile f(wide);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The time is set 5 s ahead so it is surely newer than the one recorded with the first
  // thumbnail.
  f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  f.close();
  // The cache notices the changed file and returns null until the new decode is done.
  EXPECT_TRUE(cache.thumbnail(wide).isNull());
  cache.waitForDone();
  QCoreApplication::processEvents();
  small = cache.thumbnail(wide);
  EXPECT_EQ(small.size(), QSize(20, 20));
  EXPECT_EQ(QColor(small.pixel(10, 10)), QColor(10, 200, 10));
}

TEST_F(DesktopTest, QtsOwnTextsFollowTheLanguage) {
  // Without Qt's German translation file the texts can't change, so the test is skipped.
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  systemLanguage = "Deutsch";
  start();
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "Datei&name:");
  // Even the shortcut names shown to the user follow the language.
  EXPECT_EQ(form->actionRemove->shortcut().toString(QKeySequence::NativeText), "Entf");
  // Setting LangEnglish and applying the language switches Qt's translations back.
  form->state().LangEnglish = 1;
  form->ApplyLanguage();
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST_F(DesktopTest, TheWindowComesBackWhereItWasLeft) {
  start();
  // Closing saves this geometry in framora-window.ini, separate from the main settings file.
  form->setGeometry(40, 50, 900, 640);
  form->close();
  // The window is destroyed before the second start, so only the saved file carries the geometry.
  form.reset();
  ASSERT_TRUE(QFile::exists(configHome() + "/gifanidat/framora-window.ini"));
  // The main settings file still holds exactly three CRLF-ended lines, so the geometry was not
  // written into it.
  EXPECT_EQ(fileBytes(settingsPath()).count("\r\n"), 3) << "the settings file keeps its three lines";
  start();
  EXPECT_EQ(form->size(), QSize(900, 640));
  EXPECT_EQ(form->geometry().topLeft(), QPoint(40, 50));
}

} // namespace
