// The screen recorder in the program: a recording of a private Xvfb replaces the frame list and
// builds; Cancel leaves nothing; without X11 it says what works. The windows themselves run on
// the offscreen platform; only the capture reads the Xvfb.
#include "app/ProgramFixture.h"
#include "codec/GifDecode.h"
#include "support/Xvfb.h"
#include "video/ScreenRecorder.h"
#include "videowindow/FormAvi.h"
#include "videowindow/FormRecord.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QComboBox>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace framora::test {
namespace {

class RecorderTest : public ProgramFixture<> {
protected:
  Xvfb x;
  // Read when the fixture is built, before SetUp changes them, so TearDown can put them back; a
  // null value means the variable was not set.
  QByteArray savedDisplay = qgetenv("DISPLAY"), savedWayland = qgetenv("WAYLAND_DISPLAY"),
             savedSession = qgetenv("XDG_SESSION_TYPE");

  // start() returns an empty string on success and otherwise the reason, which becomes the skip
  // message. The base SetUp runs before the variables change. Pointing DISPLAY at the private
  // server, dropping WAYLAND_DISPLAY and naming the session x11 make the recorder take its X11
  // capture path.
  void SetUp() override {
    if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ProgramFixture::SetUp();
    qputenv("DISPLAY", x.display().toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "x11");
  }
  // The base TearDown runs first, then the saved values go back. WAYLAND_DISPLAY is restored only
  // if it had a value; if it was unset it stays unset. XDG_SESSION_TYPE is removed again when it
  // was unset before.
  void TearDown() override {
    ProgramFixture::TearDown();
    qputenv("DISPLAY", savedDisplay);
    if (!savedWayland.isNull()) qputenv("WAYLAND_DISPLAY", savedWayland);
    if (savedSession.isNull()) qunsetenv("XDG_SESSION_TYPE");
    else qputenv("XDG_SESSION_TYPE", savedSession);
  }
  // Opens the recorder in English with a fixed 120 x 90 area at (20, 30). The countdown is off so
  // that F7 starts recording at once.
  FormRecord& recorder() {
    program->showRecorder(Language::English);
    FormRecord* r = program->formRecord();
    EXPECT_NE(r, nullptr);
    r->setArea(QRect(20, 30, 120, 90));
    r->CheckCountdown->setChecked(false);
    return *r;
  }
  // Each kept recording leaves one recording-* folder under frames, so the size of this list
  // counts kept recordings and an empty list means nothing was kept.
  QStringList recordings() const {
    return QDir(path("frames")).entryList({"recording-*"}, QDir::Dirs);
  }
};

TEST_F(RecorderTest, StopReplacesTheFrameListAndCreateBuildsIt) {
  FormRecord& r = recorder();
  ASSERT_TRUE(r.isVisible());
  // The size shows with the multiplication sign, which needs fromUtf8 in the literal.
  EXPECT_EQ(r.EditSize->text(), QString::fromUtf8("120×90"));
  // The whole private screen is filled red before the capture starts, so the first frames show a
  // known colour.
  ASSERT_TRUE(x.paint("#ff0000"));
  r.FormKeyDown(Qt::Key_F7);
  // The clock starts right after F7, so wallMs is an upper bound for the time that was recorded.
  QElapsedTimer wall;
  wall.start();
  ASSERT_EQ(r.session().state(), RecordingSession::State::Recording);
  EXPECT_FALSE(form().isVisible());  // the area overlaps it
  EXPECT_EQ(r.ButtonRecord->text(), "Pause (F7)");
  // 500 ms of recording, then F7 pauses.
  QTest::qWait(500);
  r.FormKeyDown(Qt::Key_F7);
  EXPECT_EQ(r.ButtonRecord->text(), "Resume (F7)");
  // Blue is painted while the recording is paused, then F7 resumes it.
  ASSERT_TRUE(x.paint("#0000ff"));
  r.FormKeyDown(Qt::Key_F7);
  QTest::qWait(400);
  // F8 stops after 400 ms more, so 500 + 400 = 900 ms were recorded in all.
  r.FormKeyDown(Qt::Key_F8);
  const qint64 wallMs = wall.elapsed();

  EXPECT_EQ(r.session().state(), RecordingSession::State::Idle);
  EXPECT_FALSE(r.isVisible());
  EXPECT_TRUE(form().isVisible());
  // On failure the texts of any message boxes print joined by '|'.
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'|').toStdString();
  ASSERT_EQ(recordings().size(), 1);
  // The folder shows with a trailing '/', the way EditPfad holds it.
  const QString folder = QDir(path("frames")).filePath(recordings().first()) + '/';
  EXPECT_EQ(form().EditPfad->text(), folder);
  EXPECT_EQ(form().EditWidth->text(), "120");
  EXPECT_EQ(form().EditHeight->text(), "90");
  const FrameListModel& m = form().editor().model();
  const int n = m.rowCount();
  EXPECT_EQ(form().EditAnzahl->text(), QString::number(n));
  int total = 0;
  for (int i = 0; i < n; ++i) {
    // Recorded frames are numbered from 1 and stored as PNG.
    EXPECT_EQ(m.row(i).fileName, RecordedFrameFileName(i + 1, FrameFileFormat::Png));
    EXPECT_EQ(m.row(i).disposal, "0");
    total += m.row(i).delay.toInt();
  }
  // At least the 900 ms recorded less the waits for the first and last grab; at most what passed.
  EXPECT_GE(total, 900 - 2 * 67 - 50);
  EXPECT_LE(total, wallMs);
  // The frame count must match the summed delays at 15 fps. For example, total 900 gives 13.5
  // frames, and for n = 14 the allowed gap is 1 + 0.7 = 1.7.
  EXPECT_NEAR(n, total * 15 / 1000.0, 1 + 0.05 * n);

  // 15 fps frames are shorter than the classic build keeps: the encoder became Best, and the
  // build shows no box and keeps the recorded time.
  EXPECT_TRUE(form().workspace().options().best);
  // Index 1 is the Best encoder; after the undo further down it is back at 0 with best false.
  EXPECT_EQ(form().ComboBoxEncoder->currentIndex(), 1);
  EXPECT_TRUE(form().statusBar()->currentMessage().startsWith("These frames are shorter than the Classic"));
  // The queued answer is the file name the save prompt returns when Create is clicked.
  prompter.saveAnswers.enqueue(path("out/recording.gif"));
  form().SpeedButtonCreate->click();
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'|').toStdString();
  const DecodedGif gif = DecodeWithGiflib(path("out/recording.gif").toStdString());
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 120);
  EXPECT_EQ(gif.height, 90);
  int hundredths = 0;
  // GIF delays are in hundredths of a second, so hundredths * 10 gives ms, compared within 10 ms
  // of the recorded total.
  for (const auto& frame : gif.frames) hundredths += frame.delay;
  EXPECT_NEAR(hundredths * 10, total, 10);

  // One undo takes back the frames and the encoder together.
  form().actionUndo->trigger();
  // The list was empty before the recording, so undo leaves row 0 with no file name.
  EXPECT_EQ(form().editor().model().row(0).fileName, "");
  EXPECT_FALSE(form().workspace().options().best);
  EXPECT_EQ(form().ComboBoxEncoder->currentIndex(), 0);
}

// Frames handed over by the video window or the recorder: the encoder becomes Best only when
// Classic is chosen and a delay would raise its box; frames listed by hand keep the boxes.
TEST_F(RecorderTest, AHandOverTheClassicBuildCannotKeepSwitchesToBest) {
  // The fields are a trace label, the delays in ms of the handed-over rows, and the Best setting
  // before and after the handover.
  struct Case {
    const char* what;
    QStringList delays;
    bool bestBefore, bestAfter;
  };
  // Worked cases: 67 ms or a single 99 ms frame switch Classic to Best. 100 and 109 ms do not.
  // 50010 ms does not switch either, and a list that is already Best stays Best.
  const Case cases[] = {
      {"15 fps", {"67", "66", "67"}, false, true},
      {"one short frame", {"200", "99", "200"}, false, true},
      {"longer than 50 s: Best would clamp it too", {"50010"}, false, false},
      {"video at 5 fps", {"200", "200"}, false, false},
      {"100 ms", {"100", "109"}, false, false},
      {"Best already", {"40", "40"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form().workspace().setBest(c.bestBefore);
    form().statusBar()->clearMessage();
    // The row count equals the number of delays; the folder is the fixture's frames folder.
    VideoFrameList list{path("frames/"), {}, int(c.delays.size()), 0, 0};
    for (const QString& d : c.delays) list.rows.append({QStringLiteral("f.png"), d, QStringLiteral("0")});
    const WorkspaceSnapshot before = form().workspace().snapshot();
    const int steps = form().workspace().undoStack().index();
    // The list goes in through the video window's sink, the same way its handovers reach the main
    // window.
    program->formAvi().frameListSink->replaceFrameList(list);
    // A handover is exactly one undo step, whether or not the encoder changes with it.
    EXPECT_EQ(form().workspace().undoStack().index(), steps + 1);
    EXPECT_EQ(form().workspace().options().best, c.bestAfter);
    // A status message appears only in the cases where the encoder was switched.
    EXPECT_EQ(form().statusBar()->currentMessage().isEmpty(), c.bestBefore == c.bestAfter);
    form().actionUndo->trigger();
    // Undo restores the whole snapshot, the encoder included, so the next case starts from the
    // same state.
    EXPECT_TRUE(form().workspace().snapshot().sameContent(before));
  }
  // LangEnglish 0 is German, so the switch message then comes in German.
  form().state().LangEnglish = 0;
  form().ApplyLanguage();
  form().workspace().setBest(false);
  program->formAvi().frameListSink->replaceFrameList({path("frames/"), {{"f.png", "40", "0"}}, 1, 0, 0});
  EXPECT_TRUE(form().statusBar()->currentMessage().startsWith(QString::fromUtf8("Diese Bilder sind kürzer")));
}

TEST_F(RecorderTest, EscapeCancelsAndLeavesNoFile) {
  FormRecord& r = recorder();
  r.ButtonRecord->click();
  QTest::qWait(300);
  // At least one frame was grabbed, so the Escape below discards a real recording.
  EXPECT_GT(r.session().frames(), 0);
  r.FormKeyDown(Qt::Key_Escape);
  EXPECT_EQ(r.session().state(), RecordingSession::State::Idle);
  EXPECT_FALSE(r.isVisible());
  EXPECT_EQ(recordings(), QStringList());
  // The frame count edit stays empty, so nothing was handed to the main window.
  EXPECT_EQ(form().EditAnzahl->text(), "");
  EXPECT_TRUE(form().isVisible());
}

TEST_F(RecorderTest, TheCountdownRunsInTheFrameBeforeTheRecording) {
  FormRecord& r = recorder();
  r.CheckCountdown->setChecked(true);
  // Shortens each countdown step to 40 ms, so the three steps take about 120 ms.
  r.countdownStepMs = 40;
  // The mask is in the window's own coordinates, so the area centre is made relative to the
  // window's top-left corner.
  const QPoint centre = r.area().center() - r.geometry().topLeft();
  r.FormKeyDown(Qt::Key_F7);
  EXPECT_EQ(r.countdown(), 3);
  EXPECT_EQ(r.session().state(), RecordingSession::State::Idle);
  EXPECT_TRUE(r.mask().contains(centre));  // the number shows in the frame
  EXPECT_FALSE(form().isVisible());
  QElapsedTimer wait;
  wait.start();
  while (r.session().state() == RecordingSession::State::Idle && wait.elapsed() < 5000) QTest::qWait(5);
  // Three steps of 40 ms, with 10 ms of slack for the timer: at least 110 ms.
  EXPECT_GE(wait.elapsed(), 3 * 40 - 10);
  EXPECT_EQ(r.countdown(), 0);
  EXPECT_EQ(r.session().state(), RecordingSession::State::Recording);
  EXPECT_FALSE(r.mask().contains(centre));  // and is gone once the recording runs
  // Escape ends this recording and hides the recorder, so showRecorder below opens it again.
  r.FormKeyDown(Qt::Key_Escape);

  // Escape during the countdown ends it: nothing recorded, the recorder stays open.
  program->showRecorder(Language::English);
  // The countdown choice survives closing and reopening.
  ASSERT_TRUE(r.CheckCountdown->isChecked());
  r.FormKeyDown(Qt::Key_F7);
  EXPECT_EQ(r.countdown(), 3);
  r.FormKeyDown(Qt::Key_Escape);
  // This waits longer than the 120 ms countdown, so a countdown that was still running would have
  // started recording by now.
  QTest::qWait(200);
  EXPECT_EQ(r.countdown(), 0);
  EXPECT_EQ(r.session().state(), RecordingSession::State::Idle);
  EXPECT_TRUE(r.isVisible());
  EXPECT_TRUE(form().isVisible());
  EXPECT_EQ(recordings(), QStringList());
}

// With no room above or below the frame the bar lies inside the area: it hides while the
// recording runs, so it is never in the picture, and comes back for a pause.
TEST_F(RecorderTest, ABarInsideTheAreaHidesWhileRecording) {
  // Geometry of the screen the offscreen windows are placed on.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  Xvfb whole;  // as large as the offscreen screen the windows are on
  // QRect right() and bottom() are inclusive, so adding 1 gives the width and height of a server
  // that covers the whole screen.
  if (const QString why = whole.start(screen.right() + 1, screen.bottom() + 1); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  // The capture reads this larger server instead of x; TearDown restores the saved DISPLAY.
  qputenv("DISPLAY", whole.display().toUtf8());
  FormRecord& r = recorder();
  // The area is the full height less 10 px at the top and the bottom, which leaves the bar no room
  // outside the frame.
  r.setArea(QRect(screen.left(), screen.top() + 10, 200, screen.height() - 20));
  ASSERT_EQ(r.barPlace(), FormRecord::BarPlace::Inside);
  QWidget* bar = r.findChild<QWidget*>("PanelBar");
  // The bar centre, made relative to the window for the mask test.
  const QPoint inBar = r.barRect().center() - r.geometry().topLeft();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(r.mask().contains(inBar));
  r.FormKeyDown(Qt::Key_F7);
  ASSERT_EQ(r.session().state(), RecordingSession::State::Recording);
  EXPECT_FALSE(bar->isVisible());
  // While recording, the mask leaves out the place where the bar was.
  EXPECT_FALSE(r.mask().contains(r.barRect().center() - r.geometry().topLeft()));
  QTest::qWait(200);
  r.FormKeyDown(Qt::Key_F7);
  EXPECT_EQ(r.session().state(), RecordingSession::State::Paused);
  EXPECT_TRUE(bar->isVisible());
  r.FormKeyDown(Qt::Key_Escape);
  EXPECT_EQ(recordings(), QStringList());
}

// Escape closes the recorder and keeps area, rate and cursor. Changes made while it is hidden are
// dropped when it opens again. The countdown comes back off, as it was at the close.
TEST_F(RecorderTest, TheLastAreaRateAndCursorAreRemembered) {
  FormRecord& r = recorder();
  r.setArea(QRect(40, 50, 200, 100));
  r.SpinFps->setValue(24);
  r.CheckCursor->setChecked(true);
  r.FormKeyDown(Qt::Key_Escape);
  ASSERT_FALSE(r.isVisible());
  r.setArea(QRect(0, 0, 300, 300));
  r.SpinFps->setValue(5);
  r.CheckCursor->setChecked(false);
  r.CheckCountdown->setChecked(true);
  program->showRecorder(Language::English);
  EXPECT_EQ(r.area(), QRect(40, 50, 200, 100));
  EXPECT_EQ(r.SpinFps->value(), 24);
  EXPECT_TRUE(r.CheckCursor->isChecked());
  EXPECT_FALSE(r.CheckCountdown->isChecked());
  const RecorderChoices kept = LoadRecorderChoices(form().workspace().windowSettingsFile());
  // Choices are stored in the window settings file, and the values read back match the ones at the
  // close: area, 24 fps, cursor on, countdown off.
  EXPECT_EQ(kept, (RecorderChoices{QRect(40, 50, 200, 100), 24, true, false}));
}

TEST_F(RecorderTest, TextsInBothLanguages) {
  struct Case {
    Language language;
    const char *menu, *record, *stop;
  };
  // The menu text follows the language applied to the main window, while the recorder buttons
  // follow the language passed to showRecorder.
  for (const Case c : {Case{Language::English, "&Record screen…", "Record (F7)", "Stop (F8)"},
                       Case{Language::German, "Bildschirm a&ufnehmen…", "Aufnehmen (F7)", "Stopp (F8)"}}) {
    form().state().LangEnglish = SettingOfLanguage(c.language);
    form().ApplyLanguage();
    EXPECT_EQ(form().RecordScreen1->text(), QString::fromUtf8(c.menu));
    program->showRecorder(c.language);
    EXPECT_EQ(program->formRecord()->ButtonRecord->text(), QString::fromUtf8(c.record));
    EXPECT_EQ(program->formRecord()->ButtonStop->text(), QString::fromUtf8(c.stop));
  }
}

TEST_F(RecorderTest, AnX11SessionWithoutDisplaySaysSoAWaylandOneUsesThePortal) {
  // The session is still x11 from SetUp, but DISPLAY is gone: one message explains this and no
  // recorder window is made.
  qunsetenv("DISPLAY");
  form().SpeedButtonRecord->click();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages.first().text.contains("DISPLAY is not set")) << prompter.texts().join(u'|').toStdString();
  EXPECT_EQ(program->formRecord(), nullptr);

  // The portal is asked only when recording starts.
  qputenv("WAYLAND_DISPLAY", "wayland-0");
  // With WAYLAND_DISPLAY set, the recorder opens without a new message, and the session keeps its
  // state in the window settings file.
  form().SpeedButtonRecord->click();
  EXPECT_EQ(prompter.messages.size(), 1);
  ASSERT_NE(program->formRecord(), nullptr);
  EXPECT_EQ(program->formRecord()->session().stateFile, form().workspace().windowSettingsFile());
}

} // namespace
} // namespace framora::test
