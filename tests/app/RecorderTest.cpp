// The screen recorder in the program: a recording of a private Xvfb replaces the frame list and
// builds; Cancel leaves nothing; without X11 it says what works. The windows themselves run on
// the offscreen platform; only the capture reads the Xvfb.
#include "app/ProgramFixture.h"
#include "production/GifDecode.h"
#include "support/Xvfb.h"
#include "video/ScreenRecorder.h"
#include "videowindow/FormRecord.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace framora::test {
namespace {

class RecorderTest : public ProgramFixture<> {
protected:
  Xvfb x;
  QByteArray savedDisplay = qgetenv("DISPLAY"), savedWayland = qgetenv("WAYLAND_DISPLAY"),
             savedSession = qgetenv("XDG_SESSION_TYPE");

  void SetUp() override {
    if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ProgramFixture::SetUp();
    qputenv("DISPLAY", x.display().toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "x11");
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    qputenv("DISPLAY", savedDisplay);
    if (!savedWayland.isNull()) qputenv("WAYLAND_DISPLAY", savedWayland);
    if (savedSession.isNull()) qunsetenv("XDG_SESSION_TYPE");
    else qputenv("XDG_SESSION_TYPE", savedSession);
  }
  FormRecord& recorder() {
    program->ShowRecorder(1);
    FormRecord* r = program->formRecord();
    EXPECT_NE(r, nullptr);
    r->setArea(QRect(20, 30, 120, 90));
    return *r;
  }
  QStringList recordings() const {
    return QDir(path("frames")).entryList({"recording-*"}, QDir::Dirs);
  }
};

TEST_F(RecorderTest, StopReplacesTheFrameListAndCreateBuildsIt) {
  FormRecord& r = recorder();
  ASSERT_TRUE(r.isVisible());
  EXPECT_EQ(r.EditSize->text(), QString::fromUtf8("120×90"));
  ASSERT_TRUE(x.paint("#ff0000"));
  r.FormKeyDown(Qt::Key_F7);
  QElapsedTimer wall;
  wall.start();
  ASSERT_EQ(r.session().state(), RecordingSession::State::Recording);
  EXPECT_FALSE(form().isVisible());  // the area overlaps it
  EXPECT_EQ(r.ButtonRecord->text(), "Pause (F7)");
  QTest::qWait(500);
  r.FormKeyDown(Qt::Key_F7);
  EXPECT_EQ(r.ButtonRecord->text(), "Resume (F7)");
  ASSERT_TRUE(x.paint("#0000ff"));
  r.FormKeyDown(Qt::Key_F7);
  QTest::qWait(400);
  r.FormKeyDown(Qt::Key_F8);
  const qint64 wallMs = wall.elapsed();

  EXPECT_EQ(r.session().state(), RecordingSession::State::Idle);
  EXPECT_FALSE(r.isVisible());
  EXPECT_TRUE(form().isVisible());
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'|').toStdString();
  ASSERT_EQ(recordings().size(), 1);
  const QString folder = QDir(path("frames")).filePath(recordings().first()) + '/';
  EXPECT_EQ(form().EditPfad->text(), folder);
  EXPECT_EQ(form().EditWidth->text(), "120");
  EXPECT_EQ(form().EditHeight->text(), "90");
  const FrameListModel& m = form().editor().model();
  const int n = m.rowCount();
  EXPECT_EQ(form().EditAnzahl->text(), QString::number(n));
  int total = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(m.row(i).fileName, RecordedFrameFileName(i + 1, FrameFileFormat::Png));
    EXPECT_EQ(m.row(i).disposal, "0");
    total += m.row(i).delay.toInt();
  }
  // At least the 900 ms recorded less the waits for the first and last grab; at most what passed.
  EXPECT_GE(total, 900 - 2 * 67 - 50);
  EXPECT_LE(total, wallMs);
  EXPECT_NEAR(n, total * 15 / 1000.0, 1 + 0.05 * n);

  prompter.saveAnswers.enqueue(path("out/recording.gif"));
  form().SpeedButtonCreate->click();
  const DecodedGif gif = DecodeWithGiflib(path("out/recording.gif").toStdString());
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 120);
  EXPECT_EQ(gif.height, 90);
  EXPECT_EQ(int(gif.frames.size()), n);
}

TEST_F(RecorderTest, EscapeCancelsAndLeavesNoFile) {
  FormRecord& r = recorder();
  r.ButtonRecord->click();
  QTest::qWait(300);
  EXPECT_GT(r.session().frames(), 0);
  r.FormKeyDown(Qt::Key_Escape);
  EXPECT_EQ(r.session().state(), RecordingSession::State::Idle);
  EXPECT_FALSE(r.isVisible());
  EXPECT_EQ(recordings(), QStringList());
  EXPECT_EQ(form().EditAnzahl->text(), "");
  EXPECT_TRUE(form().isVisible());
}

TEST_F(RecorderTest, TextsInBothLanguages) {
  struct Case {
    int language;
    const char *menu, *record, *stop;
  };
  for (const Case c : {Case{1, "&Record screen…", "Record (F7)", "Stop (F8)"},
                       Case{0, "Bildschirm a&ufnehmen…", "Aufnehmen (F7)", "Stopp (F8)"}}) {
    form().state().LangEnglish = c.language;
    form().ApplyLanguage();
    EXPECT_EQ(form().RecordScreen1->text(), QString::fromUtf8(c.menu));
    program->ShowRecorder(c.language);
    EXPECT_EQ(program->formRecord()->ButtonRecord->text(), QString::fromUtf8(c.record));
    EXPECT_EQ(program->formRecord()->ButtonStop->text(), QString::fromUtf8(c.stop));
  }
}

TEST_F(RecorderTest, AnX11SessionWithoutDisplaySaysSoAWaylandOneUsesThePortal) {
  qunsetenv("DISPLAY");
  form().SpeedButtonRecord->click();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages.first().text.contains("DISPLAY is not set")) << prompter.texts().join(u'|').toStdString();
  EXPECT_EQ(program->formRecord(), nullptr);

  // The portal is asked only when recording starts.
  qputenv("WAYLAND_DISPLAY", "wayland-0");
  form().SpeedButtonRecord->click();
  EXPECT_EQ(prompter.messages.size(), 1);
  ASSERT_NE(program->formRecord(), nullptr);
  EXPECT_EQ(program->formRecord()->session().stateFile, form().workspace().windowSettingsFile());
}

} // namespace
} // namespace framora::test
