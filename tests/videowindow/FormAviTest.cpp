/*
 * Tests the FormAvi dialog: its texts per language, its layout, keys, opening and extracting a
 * video, choosing a part, and handing the frame list to a FrameListSink. A ScriptedPrompter
 * answers the file dialog and the save question from queues filled before each click, and it
 * records every box. RecordingSink captures the replaceFrames call that Copy makes. Playback tests
 * wait on QMediaPlayer with timeouts. One test re-runs this test binary as a child process with
 * QT_MEDIA_BACKEND set, to check the window without playback.
 */
#include "videowindow/FormAvi.h"

#include "support/ScriptedPrompter.h"
#include "video/FrameListSink.h"
#include "video/TestVideo.h"
#include "video/VideoExtractor.h"
#include "videowindow/VideoPartBar.h"
#include "videowindow/VideoPlayerWidget.h"

#include <QAction>
#include <QDir>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVideoSink>
#include <QVideoWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace framora {
namespace {

using test::ScriptedPrompter;

// Keeps the last call's arguments and how many calls there were; count starts at -1, so a sink
// that was never called is easy to tell.
struct RecordingSink : FrameListSink {
  int calls = 0;
  QString folder;
  QList<FrameRow> rows;
  int count = -1;
  void replaceFrames(const QString& f, const QList<FrameRow>& r, int c) override {
    ++calls;
    folder = f;
    rows = r;
    count = c;
  }
};

// Info lines in the form extraction writes them, for an invented path; one test types them into
// the memo.
QStringList infoLines() { return AviInfoLines("/v/clip.avi", 32, 24, 10, 50, 200); }

class FormAviTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  ScriptedPrompter prompter;
  RecordingSink sink;
  std::unique_ptr<FormAvi> form;

  // Points the form at an empty frames folder and at the recording sink before any test shows it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("frames")));
    form = std::make_unique<FormAvi>(prompter);
    form->frameListSink = &sink;
    form->FPath = dir.filePath("frames");
  }

  // Finds a child widget or action by object name; if none exists, the test fails and null is
  // returned.
  template <class T> T* child(const char* name) const {
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPlainTextEdit* memo() const { return child<QPlainTextEdit>("Memo1"); }

  // Writes clip.avi with the given frame count and rate; 50 frames at 5 fps give 10 s.
  QString makeVideo(int frames, int fps) {
    const QString path = dir.filePath("clip.avi");
    test::WriteTestVideo(QFile::encodeName(path).toStdString(), {"avi", AV_CODEC_ID_MJPEG, frames, fps});
    return path;
  }

  // Queues the file dialog's answer and the save answer, then clicks Open. Both must be queued
  // beforehand, because the click runs the whole extraction before returning.
  void openWith(const QString& path, bool save) {
    prompter.openAnswers.enqueue({path, dir.filePath("ignored.avi")});
    prompter.yesNoAnswers.enqueue(save);
    form->ButtonOpenClick();
  }
};

TEST_F(FormAviTest, TextsFollowTheLanguageWhenShown) {
  struct Case {
    int language;
    QString open, save, abort, load, quit;
  };
  // Language 1 is English and 0 is German, and 2 falls back to English. Texts are applied when the
  // window is shown, so each case shows it again.
  const Case cases[] = {
      {1, "Load Avi", "Copy frames to animator", "Close", "Load", "Quit"},
      {0, "Avi laden", "Bilder zu Gif-Animator kopieren", "Schliessen", "Laden", "Schliessen"},
      {2, "Load Avi", "Copy frames to animator", "Close", "Load", "Quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    form->Language = c.language;
    form->show();
    EXPECT_EQ(form->windowTitle(), "Avi");
    EXPECT_EQ(child<QPushButton>("ButtonOpen")->text(), c.open);
    EXPECT_EQ(child<QPushButton>("ButtonSave")->text(), c.save);
    EXPECT_EQ(child<QPushButton>("ButtonAbort")->text(), c.abort);
    EXPECT_EQ(child<QAction>("Open1")->text(), c.load);
    EXPECT_EQ(child<QAction>("Quit1")->text(), c.quit);
    EXPECT_FALSE(child<QAction>("StrechAVI1")->isVisible());
    form->hide();
  }
}

TEST_F(FormAviTest, LayoutFollowsTheWindowSizeAboveTheMinimum) {
  form->show();
  struct Case {
    int outerW, outerH;  // asked for
    int w, h;            // what the rules work with
  };
  // Sizes below 600x580 are raised one dimension at a time: 300x200 becomes 600x580 and 640x400
  // becomes 640x580.
  const Case cases[] = {{600, 580, 600, 580}, {800, 700, 800, 700}, {300, 200, 600, 580}, {640, 400, 640, 580}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outerW << "x" << c.outerH);
    // resize() takes the client size, so the frame's extra is taken off the outer size asked for.
    form->resize(form->size() + QSize(c.outerW, c.outerH) - form->outerSize());
    EXPECT_EQ(form->outerSize(), QSize(c.w, c.h));
    EXPECT_EQ(child<QWidget>("PanelAvi")->height(), c.h - 280);
    EXPECT_EQ(child<QWidget>("Player1")->size(), child<QWidget>("PanelAvi")->size());
    // At 600x580 the memo sits at (10, 305), 560 wide and 175 high, and the buttons sit at y 485.
    EXPECT_EQ(memo()->geometry(), QRect(10, c.h - 275, c.w - 40, 175));
    EXPECT_EQ(child<QPushButton>("ButtonOpen")->geometry(), QRect(10, c.h - 95, 120, 28));
    EXPECT_EQ(child<QPushButton>("ButtonSave")->geometry(), QRect(168, c.h - 95, 240, 28));
    EXPECT_EQ(child<QPushButton>("ButtonAbort")->geometry(), QRect(450, c.h - 95, 120, 28));
  }
}

TEST_F(FormAviTest, F11AndTheHiddenEntryToggleStretchingWhichShowingTurnsOff) {
  form->show();
  VideoPlayerWidget* player = form->player();
  EXPECT_FALSE(player->stretchToFit());
  QTest::keyClick(memo(), Qt::Key_F11);  // keys reach the window before its controls
  EXPECT_TRUE(player->stretchToFit());
  QTest::keyClick(memo(), Qt::Key_F11);
  EXPECT_FALSE(player->stretchToFit());
  // The hidden action toggles stretching like F11; showing the window again turns it off.
  child<QAction>("StrechAVI1")->trigger();
  EXPECT_TRUE(player->stretchToFit());
  form->hide();
  form->show();
  EXPECT_FALSE(player->stretchToFit());
}

TEST_F(FormAviTest, F1AsksForHelpAtContext4) {
  QList<int> contexts;
  form->helpRequested = [&](int context) { contexts.append(context); };
  form->show();
  // F1 on any control goes to the window's help with context 4.
  QTest::keyClick(child<QPushButton>("ButtonOpen"), Qt::Key_F1);
  EXPECT_EQ(contexts, QList<int>{4});
  QTest::keyClick(memo(), Qt::Key_A);  // other keys go on to the control
  EXPECT_EQ(memo()->toPlainText(), "a");
}

TEST_F(FormAviTest, OpenPlaysListsAndCopyHandsTheFramesOverAndCloses) {
  const QString video = makeVideo(50, 5);
  form->show();
  openWith(video, true);

  // A single open dialog, with its filter listing AVI first and the other containers after it.
  ASSERT_EQ(prompter.filters.size(), 1);
  EXPECT_TRUE(prompter.filters[0].startsWith("Avi (*.avi);;"));
  for (const char* ext : {"*.mp4", "*.mkv", "*.webm", "*.mov", "*.mpg", "*.mpeg"})
    EXPECT_TRUE(prompter.filters[0].contains(ext)) << ext;
  EXPECT_EQ(form->aviFileName(), video);
  EXPECT_EQ(form->player()->player()->source(), QUrl::fromLocalFile(video));
  EXPECT_EQ(form->aviFrameDelay(), 200);
  const QStringList lines = form->memoLines();
  // 6 info lines plus 50 frame paths.
  ASSERT_EQ(lines.size(), 56);
  EXPECT_EQ(lines[0], "AVI File: " + video);
  EXPECT_EQ(lines[6], form->FPath + "/avframe01.bmp");
  EXPECT_EQ(prompter.texts(), QStringList{"Frames saved"});

  form->ButtonSaveClick();
  EXPECT_EQ(sink.calls, 1);
  // The folder is passed with a trailing slash, and each row holds the file name, the delay as
  // text and "0".
  EXPECT_EQ(sink.folder, form->FPath + "/");
  ASSERT_EQ(sink.rows.size(), 50);
  EXPECT_EQ(sink.count, 50);
  EXPECT_EQ(sink.rows[0], (FrameRow{"avframe01.bmp", "200", "0"}));
  EXPECT_EQ(sink.rows[49], (FrameRow{"avframe50.bmp", "200", "0"}));
  // Copying closes the dialog as accepted.
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

// Below the player: open, decline, choose a part, Extract; the copy takes the part's frames
// with the delay of its rate. Showing the window again returns to the whole video.
TEST_F(FormAviTest, APartChosenBelowThePlayerIsExtractedAndCopiedWithItsDelay) {
  form->show();
  auto* bar = child<VideoPartBar>("VideoPartBar");
  EXPECT_FALSE(child<QPushButton>("ButtonExtract")->isEnabled());
  openWith(makeVideo(50, 5), false);
  ASSERT_TRUE(child<QPushButton>("ButtonExtract")->isEnabled());
  child<QDoubleSpinBox>("EditFrom")->setValue(2);
  child<QDoubleSpinBox>("EditTo")->setValue(6);
  child<QDoubleSpinBox>("SpinFps")->setValue(2.5);
  child<QSpinBox>("SpinWidth")->setValue(16);
  prompter.yesNoAnswers.enqueue(true);
  QTest::mouseClick(child<QPushButton>("ButtonExtract"), Qt::LeftButton);
  const QStringList lines = form->memoLines();
  // 2 s to 6 s at 2.5 fps gives 10 frames, 6 + 10 lines, and a delay of 1000 / 2.5 = 400.
  ASSERT_EQ(lines.size(), 16);
  EXPECT_EQ(lines[5], "Delay ms:      400");
  EXPECT_EQ(lines[15], form->FPath + "/avframe10.bmp");
  form->ButtonSaveClick();
  ASSERT_EQ(sink.rows.size(), 10);
  EXPECT_EQ(sink.rows[0], (FrameRow{"avframe01.bmp", "400", "0"}));

  form->show();
  EXPECT_TRUE(bar->part().whole());
  // A language change takes effect only when the window is shown again.
  form->Language = 0;
  form->hide();
  form->show();
  EXPECT_EQ(child<QPushButton>("ButtonExtract")->text(), "Entnehmen");
  // With the part reset, the end box shows German text in place of a number.
  EXPECT_EQ(child<QDoubleSpinBox>("EditTo")->text(), "Ende");
}

// "[" and "]" take the player's position as the part's start and end.
TEST_F(FormAviTest, ThePartsTimesComeFromThePlayersPosition) {
  form->show();
  form->PlayAvi(makeVideo(50, 5));
  QMediaPlayer* player = form->player()->player();
  // Without a media backend there is no player to seek.
  if (!player) GTEST_SKIP() << "no media backend";
  player->pause();
  // A known duration shows the backend has loaded the file before any seek.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->duration() > 0; }, 10000));
  // The backend lands near the position asked; the bar takes what the player says.
  const auto takeAt = [&](qint64 ms, const char* button) {
    player->setPosition(ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(player->position() - ms) <= 200; }, 10000)) << ms;
    const double seconds = double(player->position()) / 1000.0;
    child<QToolButton>(button)->click();
    return seconds;
  };
  const double from = takeAt(3000, "ButtonFromHere");
  const double to = takeAt(7500, "ButtonToHere");
  EXPECT_NEAR(form->partBar()->part().fromSeconds, from, 0.051);
  EXPECT_NEAR(form->partBar()->part().toSeconds, to, 0.051);
  EXPECT_NEAR(from, 3.0, 0.2);
}

TEST_F(FormAviTest, AnsweringNoLeavesSixLinesAndCopyDoesNothing) {
  form->show();
  openWith(makeVideo(50, 5), false);
  EXPECT_EQ(form->memoLines().size(), 6);
  EXPECT_TRUE(QDir(form->FPath).isEmpty());
  form->ButtonSaveClick();
  // With no frames saved, Copy calls nothing and the dialog stays open.
  EXPECT_EQ(sink.calls, 0);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FormAviTest, CancelledDialogLeavesAnEmptyList) {
  form->show();
  memo()->setPlainText("old\ntext");
  form->ButtonOpenClick();  // no answer queued: cancelled
  // A cancelled dialog still clears the memo and the file name.
  EXPECT_TRUE(form->memoLines().isEmpty());
  EXPECT_TRUE(form->aviFileName().isEmpty());
}

TEST_F(FormAviTest, ShowingAgainStartsAfresh) {
  form->show();
  openWith(makeVideo(10, 1), true);
  // 10 frames at 1 fps: 10000 / 11 ≈ 909, which rounds to 900.
  ASSERT_EQ(form->aviFrameDelay(), 900);
  form->ButtonAbortClick();
  EXPECT_FALSE(form->isVisible());
  form->show();
  EXPECT_TRUE(form->memoLines().isEmpty());
  EXPECT_TRUE(form->aviFileName().isEmpty());
  EXPECT_EQ(form->aviFrameDelay(), 0);

  // Lines typed by the user are copied like extracted ones, with delay 200 while none was computed.
  memo()->setPlainText(infoLines().join('\n') + "\n/typed/one.bmp\n/typed/two.bmp\n");
  form->ButtonSaveClick();
  ASSERT_EQ(sink.calls, 1);
  // The folder comes from the typed paths, with a trailing slash; the info lines produce no rows.
  EXPECT_EQ(sink.folder, "/typed/");
  EXPECT_EQ(sink.rows, (QList<FrameRow>{{"one.bmp", "200", "0"}, {"two.bmp", "200", "0"}}));
}

TEST_F(FormAviTest, DamagedFileShowsItsBoxAndListsNothing) {
  QFile bad(dir.filePath("bad.avi"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("RIFF\0\0\0\0AVI LIST but nothing more");
  bad.close();
  form->Language = 0;
  form->show();
  openWith(bad.fileName(), true);
  EXPECT_TRUE(form->memoLines().isEmpty());
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].text, QString::fromUtf8("AVI kann nicht geöffnet werden!"));
  // The caption stays English in the German window.
  EXPECT_EQ(prompter.messages[0].caption, "Error");
}


TEST_F(FormAviTest, LongExtractionKeepsTheEventLoopRunningAndShowsProgress) {
  const QString video = makeVideo(60, 5);
  form->show();
  auto* bar = child<QProgressBar>("ProgressAvi");
  auto* save = child<QPushButton>("ButtonSave");
  bool barShown = false, saveHidden = false;
  int value = -1, maximum = -1;
  // The timer can fire only if extraction lets the event loop run; it records the bar and the Save
  // button in the middle of extraction.
  QTimer::singleShot(0, form.get(), [&] {
    barShown = bar->isVisible();
    saveHidden = !save->isVisible();
    value = bar->value();
    maximum = bar->maximum();
  });
  openWith(video, true);
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(saveHidden);
  // The bar's maximum is the video's 60 frames.
  EXPECT_EQ(maximum, 60);
  EXPECT_GT(value, 0);
  // Afterwards the bar is hidden again and Save is back.
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(save->isVisible());
}

// The player shows the video at its own size unless stretched; stretched it fills the area.
TEST_F(FormAviTest, PlayerShowsTheVideoAtItsSizeUnlessStretched) {
  const QString video = makeVideo(50, 5);
  form->show();
  form->PlayAvi(video);
  QMediaPlayer* player = form->player()->player();
  // Waits until the backend delivers a picture at the video's 32x24 size.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->player()->pictureGeometry().size() == QSize(32, 24); }, 10000))
      << "no picture from the media backend: " << player->errorString().toStdString();
  EXPECT_EQ(player->source(), QUrl::fromLocalFile(video));
  EXPECT_NEAR(player->duration(), 10000, 300);
  const QRect area = child<QWidget>("VideoArea")->rect();
  EXPECT_EQ(form->player()->pictureGeometry().size(), QSize(32, 24));
  EXPECT_EQ(form->player()->pictureGeometry().topLeft(),
            QPoint((area.width() - 32) / 2, (area.height() - 24) / 2));  // centred
  form->StrechAVI1Click();
  // Stretched, the picture takes the whole video area.
  EXPECT_EQ(form->player()->pictureGeometry(), area);
  form->StrechAVI1Click();
  EXPECT_EQ(form->player()->pictureGeometry().size(), QSize(32, 24));
  // The seek bar covers the video and moves the player.
  auto* seek = child<QSlider>("SeekSlider");
  // The slider works in milliseconds, so its range matches the 10 s duration.
  EXPECT_NEAR(seek->maximum(), 10000, 300);
  form->hide();
  // Hiding the window stops playback.
  EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
}

// ---- without a media backend ------------------------------------------------------------------

// Qt picks its media backend once per process, so this case runs in a child of the next one.
constexpr char kNoBackend[] = "no-such-backend";

TEST_F(FormAviTest, WithoutAMediaBackendSaysSoAndStillExtracts) {
  // Runs only when NoMediaBackend starts it with the backend variable set; otherwise it is
  // skipped.
  if (qgetenv("QT_MEDIA_BACKEND") != kNoBackend) GTEST_SKIP() << "runs as the child of NoMediaBackend.*";
  for (const Language language : {Language::English, Language::German}) {
    // SettingOfLanguage gives the int value that the Language setting takes.
    form->Language = SettingOfLanguage(language);
    form->show();
    auto* note = child<QLabel>("PlaybackUnavailable");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(language == Language::English ? "Video playback is not available"
                                                 : "Die Videowiedergabe ist nicht verf\u00fcgbar"));
    form->hide();
  }
  form->show();
  openWith(makeVideo(3, 10), true);
  // 3 frames at 10 fps give 6 + 3 lines, and the files are written even though nothing can play.
  EXPECT_EQ(form->memoLines().size(), 9);
  EXPECT_TRUE(QFile::exists(dir.filePath("frames/avframe03.bmp")));
}

TEST(NoMediaBackend, TheVideoWindowWorksWithoutOne) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_MEDIA_BACKEND", kNoBackend);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Starts this same binary with a filter for that one test.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=FormAviTest.WithoutAMediaBackendSaysSoAndStillExtracts"});
  // Gives the child up to two minutes to finish.
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // The child's test must pass, not skip, which shows the backend variable reached it.
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}

}  // namespace
}  // namespace framora
