// Recording a screen: the delay arithmetic and argument checks as tables, then real recordings
// of a private Xvfb whose root window the test repaints at known times.
#include "support/Xvfb.h"
#include "video/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

namespace framora::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(FrameDelays, CarryRoundingSoTheTotalIsTheRecordedTime) {
  struct Case {
    const char* what;
    QList<std::int64_t> times;
    std::int64_t end;
    QList<int> delays;
  };
  const Case cases[] = {
      {"none", {}, 1000, {}},
      {"one frame lasts to the end", {5000}, 105000, {100}},
      {"thirds of 100 ms", {0, 33333, 66667}, 100000, {33, 34, 33}},
      {"sixtieths", {0, 16667, 33333, 50000, 66667}, 83333, {17, 16, 17, 17, 16}},
      {"uneven real times", {1000, 41000, 160000}, 200500, {40, 119, 41}},
      {"an end before the last frame gives it 0", {0, 50000}, 40000, {50, 0}},
  };
  for (const Case& c : cases) {
    const QList<int> d = FrameDelaysMs(c.times, c.end);
    EXPECT_EQ(d, c.delays) << c.what;
    if (!c.times.isEmpty() && c.end >= c.times.last())
      EXPECT_EQ(std::accumulate(d.begin(), d.end(), 0), (c.end - c.times.first() + 500) / 1000) << c.what;
  }
}

TEST(RecordArguments, RegionsAndEnvironments) {
  EXPECT_EQ(ParseRegion(QStringLiteral("640x480+10+20")), QRect(10, 20, 640, 480));
  EXPECT_EQ(ParseRegion(QStringLiteral(" 1x1+0+0 ")), QRect(0, 0, 1, 1));
  for (const char* bad : {"", "640x480", "640x480+10", "0x480+0+0", "640x0+0+0", "-5x4+0+0", "640x480-1+0", "axb+0+0"})
    EXPECT_FALSE(ParseRegion(QString::fromLatin1(bad))) << bad;

  struct Env {
    const char *display, *wayland, *session;
    bool available;
  };
  const Env envs[] = {
      {":0", "", "x11", true},
      {":0", "wayland-0", "wayland", true},  // XWayland
      {"", "wayland-0", "wayland", false},
      {"", "", "tty", false},
  };
  for (const Env& e : envs) {
    const QString why = X11Unavailable([&](const char* name) {
      const QByteArray n(name);
      return QString::fromLatin1(n == "DISPLAY" ? e.display : n == "WAYLAND_DISPLAY" ? e.wayland : e.session);
    });
    EXPECT_EQ(why.isEmpty(), e.available) << e.display << e.wayland;
    if (QByteArray(e.wayland).size() && !e.available) EXPECT_TRUE(why.contains(QStringLiteral("XWayland"))) << why.toStdString();
  }
}

QRgb centre(const QString& file) {
  const QImage image(file);
  return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

// Colours of consecutive frames, runs merged, with the ms each run lasts.
QList<std::pair<QRgb, int>> runs(const Recording& rec) {
  QList<std::pair<QRgb, int>> out;
  const QList<int> delays = rec.delaysMs();
  for (qsizetype i = 0; i < rec.frames.size(); ++i) {
    const QRgb c = centre(rec.folder + rec.frames[i].file);
    if (out.isEmpty() || out.last().first != c) out.append({c, 0});
    out.last().second += delays[i];
  }
  return out;
}

int totalMs(const Recording& rec) {
  const QList<int> d = rec.delaysMs();
  return std::accumulate(d.begin(), d.end(), 0);
}

class ScreenRecorderTest : public ::testing::Test {
protected:
  Xvfb x;
  QTemporaryDir dir;
  RecordSettings settings;

  void SetUp() override {
    if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(dir.isValid());
    settings.display = x.display();
    settings.region = QRect(100, 60, 160, 120);
    settings.folder = dir.path();
  }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

TEST_F(ScreenRecorderTest, FramesFollowThePictureAndTheDelaysItsTimes) {
  const QStringList colours = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#ffffff", "#808080"};
  struct Case {
    int fps;
    FrameFileFormat format;
  };
  for (const Case c : {Case{15, FrameFileFormat::Png}, Case{30, FrameFileFormat::Bmp}}) {
    SCOPED_TRACE(c.fps);
    QTemporaryDir out;
    settings.folder = out.path();
    settings.fps = c.fps;
    settings.format = c.format;
    ASSERT_TRUE(x.paint(QStringLiteral("#000000")));
    ScreenRecorder recorder;
    ASSERT_EQ(recorder.start(settings).toStdString(), "");
    const auto began = Clock::now();
    ColourSequence paint(x, colours, 100ms);
    paint.wait();
    std::this_thread::sleep_for(100ms);
    const Recording rec = recorder.stop();
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    const double period = 1000.0 / c.fps;

    EXPECT_EQ(rec.error, QString());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), rec.frames.size());
    // The rate asked for: within 5 % of fps x recorded time.
    EXPECT_NEAR(double(rec.frames.size()), c.fps * rec.durationMs() / 1000.0, 0.05 * c.fps * rec.durationMs() / 1000.0);
    // The delays make the recorded time (2 %); that lies within the test's own clock less the
    // wait for the first grab and the last one (a period each, and some scheduling).
    EXPECT_NEAR(totalMs(rec), rec.durationMs(), 0.02 * rec.durationMs());
    EXPECT_LE(totalMs(rec), wallMs + 5);
    EXPECT_GE(totalMs(rec), wallMs - 2 * period - 50);

    // The colours in order and nothing else; each on the screen for more than a period seen, and
    // for as long as it was there.
    const auto seen = runs(rec);
    QList<QRgb> expected;
    for (const QString& name : colours) expected.append(QColor(name).rgb() & 0xffffff);
    qsizetype from = 0;
    for (qsizetype i = 0; i < seen.size(); ++i) {
      if (i == 0 && seen[i].first == 0) continue;  // black before the first colour
      const qsizetype k = expected.indexOf(seen[i].first, from);
      ASSERT_GE(k, 0) << "run " << i << " shows " << std::hex << seen[i].first;
      for (qsizetype skipped = from; skipped < k; ++skipped)
        EXPECT_LT(paint.shownMs(int(skipped)), period + 30) << "colour " << skipped << " missing";
      if (i > 0 && i + 1 < seen.size()) EXPECT_NEAR(seen[i].second, paint.shownMs(int(k)), period + 25) << "run " << i;
      from = k + 1;
    }
    EXPECT_EQ(from, expected.size());
  }
}

TEST_F(ScreenRecorderTest, PauseLeavesAGapInTheCaptureNotInTheDelays) {
  settings.fps = 20;
  ASSERT_TRUE(x.paint(QStringLiteral("#ff0000")));
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(500ms);
  recorder.pause();
  EXPECT_TRUE(recorder.paused());
  ASSERT_TRUE(x.paint(QStringLiteral("#00ff00")));  // shown only while paused
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(x.paint(QStringLiteral("#0000ff")));
  std::this_thread::sleep_for(50ms);
  recorder.resume();
  std::this_thread::sleep_for(500ms);
  const Recording rec = recorder.stop();

  const auto seen = runs(rec);
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].first, 0xff0000u);
  EXPECT_EQ(seen[1].first, 0x0000ffu);
  // About a second recorded, not the 1.65 s that passed; no frame stands for the pause.
  EXPECT_NEAR(totalMs(rec), 1000, 2 * 50 + 30);
  for (int d : rec.delaysMs()) EXPECT_LE(d, 2 * 50 + 20);
}

TEST_F(ScreenRecorderTest, CancelLeavesNoFile) {
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(recorder.framesWritten(), 0);
  recorder.cancel();
  EXPECT_EQ(files(), QStringList());
}

TEST_F(ScreenRecorderTest, AFrameThatCannotBeWrittenStopsAndKeepsTheOthers) {
  const QString folder = dir.filePath(QStringLiteral("frames")), moved = dir.filePath(QStringLiteral("moved"));
  ASSERT_TRUE(QDir().mkpath(folder));
  settings.folder = folder;
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(300ms);
  // The folder going away mid-recording: the next frame file cannot be made.
  ASSERT_TRUE(QDir().rename(folder, moved));
  for (int i = 0; i < 100 && !recorder.failed(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(recorder.failed());
  const Recording rec = recorder.stop();
  EXPECT_TRUE(rec.error.contains(QStringLiteral("could not be written"))) << rec.error.toStdString();
  EXPECT_TRUE(rec.error.contains(folder)) << rec.error.toStdString();
  ASSERT_FALSE(rec.frames.isEmpty());
  QStringList listed;
  for (const RecordedFrame& f : rec.frames) listed.append(f.file);
  EXPECT_EQ(QDir(moved).entryList(QDir::Files), listed);
}

// Frame files are made new, never over or through what lies at their names: a folder holding
// anything of such a name is refused, and a link planted during the recording stops it there.
TEST_F(ScreenRecorderTest, NothingAtAFrameNameIsWrittenOverOrThrough) {
  const QString victim = dir.filePath(QStringLiteral("victim.txt"));
  struct Case {
    const char* name;
    const char* linkTo;  // nullptr: a file holding "precious"
  };
  for (const Case c : {Case{"rec0003.png", nullptr}, Case{"rec0002.png", "../victim.txt"}, Case{"REC0001.BMP", nullptr},
                       Case{"rec-old.bmp", "../absent"}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath(QString::fromLatin1(c.name));
    if (c.linkTo) ASSERT_TRUE(QFile::link(QString::fromLatin1(c.linkTo), path));
    else {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("precious");
    }
    settings.folder = out.path();
    ScreenRecorder recorder;
    const QString why = recorder.start(settings);
    EXPECT_TRUE(why.contains(QStringLiteral("already holds %1").arg(QString::fromLatin1(c.name)))) << why.toStdString();
    EXPECT_FALSE(recorder.running());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QString::fromLatin1(c.name)});
    if (!c.linkTo) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), "precious");
    }
  }
  EXPECT_FALSE(QFileInfo::exists(victim));

  const QString folder = dir.filePath(QStringLiteral("frames")), planted = folder + QStringLiteral("/rec0004.png");
  ASSERT_TRUE(QDir().mkpath(folder));
  settings.folder = folder;
  settings.fps = 5;
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  ASSERT_TRUE(QFile::link(victim, planted));
  for (int i = 0; i < 150 && !recorder.failed(); ++i) std::this_thread::sleep_for(20ms);
  const Recording rec = recorder.stop();
  EXPECT_TRUE(rec.error.contains(QStringLiteral("rec0004.png could not be written"))) << rec.error.toStdString();
  EXPECT_EQ(rec.frames.size(), 3);
  EXPECT_TRUE(QFileInfo(planted).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(victim));
}

TEST_F(ScreenRecorderTest, AnAreaBeyondTheScreenIsRefused) {
  settings.region = QRect(600, 0, 100, 100);
  ScreenRecorder recorder;
  EXPECT_EQ(recorder.start(settings), QStringLiteral("The area 100x100+600+0 reaches beyond the screen (640x480)."));
  EXPECT_FALSE(recorder.running());
  EXPECT_EQ(files(), QStringList());
}

} // namespace
} // namespace framora::test
