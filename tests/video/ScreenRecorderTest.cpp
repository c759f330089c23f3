// Recording a screen: the delay arithmetic and argument checks as tables, then real recordings
// of a private Xvfb whose root window the test repaints at known times, and through the real
// desktop portal of a private session bus whose PipeWire source the test repaints likewise.
#include "support/PortalSession.h"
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

// Times are in microseconds and delays in milliseconds. Each frame lasts until the next frame's
// time, and the last frame lasts until the end. Rounding the running boundaries instead of each
// gap carries the remainder. For thirds of 100 ms the boundaries 0, 33.3, 66.7 and 100 round to 0,
// 33, 67 and 100, which gives 33, 34 and 33, still adding up to 100.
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
    // The sum is checked only when there are frames and the end is not before the last one. The
    // delays must then add up to the span from the first frame to the end, rounded to the nearest
    // ms. For example, 1000 to 200500 µs gives (199500 + 500) / 1000 = 200.
    if (!c.times.isEmpty() && c.end >= c.times.last())
      EXPECT_EQ(std::accumulate(d.begin(), d.end(), 0), (c.end - c.times.first() + 500) / 1000) << c.what;
  }
}

TEST(RecordArguments, RegionsAndEnvironments) {
  // A region is written as width x height + x + y, and spaces around it are dropped.
  EXPECT_EQ(ParseRegion(QStringLiteral("640x480+10+20")), QRect(10, 20, 640, 480));
  EXPECT_EQ(ParseRegion(QStringLiteral(" 1x1+0+0 ")), QRect(0, 0, 1, 1));
  // Each of these is refused: empty text, missing offsets, a zero or negative size, a negative
  // offset and non-numbers.
  for (const char* bad : {"", "640x480", "640x480+10", "0x480+0+0", "640x0+0+0", "-5x4+0+0", "640x480-1+0", "axb+0+0"})
    EXPECT_FALSE(ParseRegion(QString::fromLatin1(bad))) << bad;

  struct Env {
    const char *display, *wayland, *session;
    bool available;
    CaptureBackend chosen;
  };
  const Env envs[] = {
      {":0", "", "x11", true, CaptureBackend::X11},
      {":0", "wayland-0", "wayland", true, CaptureBackend::Portal},  // XWayland
      {"", "wayland-0", "wayland", false, CaptureBackend::Portal},
      {":0", "", "wayland", true, CaptureBackend::Portal},
      {"", "", "tty", false, CaptureBackend::X11},
  };
  for (const Env& e : envs) {
    // Answers environment lookups from the row: DISPLAY and WAYLAND_DISPLAY get the row's strings,
    // and any other name gets the session string.
    const auto env = [&](const char* name) {
      const QByteArray n(name);
      return QString::fromLatin1(n == "DISPLAY" ? e.display : n == "WAYLAND_DISPLAY" ? e.wayland : e.session);
    };
    const QString why = X11Unavailable(env);
    // In this table the portal is chosen in every row whose session is wayland, and X11 in the
    // rest, whether or not DISPLAY is set.
    EXPECT_EQ(ChooseCaptureBackend(env), e.chosen) << e.display << e.wayland << e.session;
    // X11 counts as available exactly in the rows that set DISPLAY, and then no reason is given.
    EXPECT_EQ(why.isEmpty(), e.available) << e.display << e.wayland;
    // When a Wayland display is set but DISPLAY is not, the reason must mention XWayland.
    if (QByteArray(e.wayland).size() && !e.available) EXPECT_TRUE(why.contains(QStringLiteral("XWayland"))) << why.toStdString();
  }
}

QRgb centre(const QString& file) {
  const QImage image(file);
  // The centre pixel with alpha masked off. An image that cannot be read gives 0, the same value
  // as black.
  return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

// Colours of consecutive frames, runs merged, with the ms each run lasts.
QList<std::pair<QRgb, int>> runs(const Recording& rec) {
  QList<std::pair<QRgb, int>> out;
  const QList<int> delays = rec.delaysMs();
  for (qsizetype i = 0; i < rec.frames.size(); ++i) {
    const QRgb c = centre(rec.folder + rec.frames[i].file);
    if (out.isEmpty() || out.last().first != c) out.append({c, 0});
    // Delays are indexed by frame position, so this relies on delaysMs giving one entry per frame.
    out.last().second += delays[i];
  }
  return out;
}

int totalMs(const Recording& rec) {
  const QList<int> d = rec.delaysMs();
  return std::accumulate(d.begin(), d.end(), 0);
}

// Eight distinct colours. The last one, #808080, is what the portal tests expect in the frame
// corners after a recording.
const QStringList kColours = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#ffffff", "#808080"};

// The frames show the colours in order and nothing else (black before the first); each colour
// on the screen for more than a period is seen, for as long as it was there.
void expectColoursInOrder(const Recording& rec, const QStringList& colours, const ColourSequence& paint, double period) {
  const auto seen = runs(rec);
  QList<QRgb> expected;
  for (const QString& name : colours) expected.append(QColor(name).rgb() & 0xffffff);
  qsizetype from = 0;
  for (qsizetype i = 0; i < seen.size(); ++i) {
    if (i == 0 && seen[i].first == 0) continue;  // black before the first colour
    // Each run must show a colour at or after the one matched before. Colours may be skipped, but
    // never repeated or reordered.
    const qsizetype k = expected.indexOf(seen[i].first, from);
    ASSERT_GE(k, 0) << "run " << i << " shows " << std::hex << seen[i].first;
    // A colour may be skipped only if it was on screen for less than a frame period plus 30 ms.
    for (qsizetype skipped = from; skipped < k; ++skipped)
      EXPECT_LT(paint.shownMs(int(skipped)), period + 30) << "colour " << skipped << " missing";
    // Only inner runs are timed, because the first begins with the recording and the last lasts
    // until stop. The tolerance is a period plus 25 ms because either edge of a run can fall
    // anywhere within a frame.
    if (i > 0 && i + 1 < seen.size()) EXPECT_NEAR(seen[i].second, paint.shownMs(int(k)), period + 25) << "run " << i;
    from = k + 1;
  }
  // Every colour, the last one included, must have been matched.
  EXPECT_EQ(from, expected.size());
}

// The rate asked for within 5 %; the delays make the recorded time (2 %), which lies within the
// test's own clock less the wait for the first grab and the last one (a period each, and some
// scheduling).
void expectRateAndTimes(const Recording& rec, int fps, double wallMs) {
  const double seconds = rec.durationMs() / 1000.0, period = 1000.0 / fps;
  // For example, 30 fps over 1.2 s expects 36 frames, give or take 1.8.
  EXPECT_NEAR(double(rec.frames.size()), fps * seconds, 0.05 * fps * seconds);
  EXPECT_NEAR(totalMs(rec), rec.durationMs(), 0.02 * rec.durationMs());
  EXPECT_LE(totalMs(rec), wallMs + 5);
  // At 15 fps this lower bound is the wall time less 2 × 66.7 + 50, about 183 ms.
  EXPECT_GE(totalMs(rec), wallMs - 2 * period - 50);
}

struct RateCase {
  int fps;
  FrameFileFormat format;
};
// Each file format is tried once: PNG at 15 fps and BMP at 30 fps.
constexpr RateCase kRateCases[] = {{15, FrameFileFormat::Png}, {30, FrameFileFormat::Bmp}};

// Records into `folder` while `paint` shows black, then kColours for 100 ms each, and checks what
// every source promises: the files listed, the rate, the delays, the colours in order.
Recording recordColours(RecordSettings settings, const QString& folder, RateCase c,
                        const std::function<void(const QString&)>& paint) {
  SCOPED_TRACE(c.fps);
  settings.folder = folder;
  settings.fps = c.fps;
  settings.format = c.format;
  // The screen is painted black before start, so any frames grabbed before the first colour are
  // black, and expectColoursInOrder skips that run.
  paint(QStringLiteral("#000000"));
  ScreenRecorder recorder;
  EXPECT_EQ(recorder.start(settings).toStdString(), "");
  const auto began = Clock::now();
  ColourSequence colours(paint, kColours, 100ms);
  colours.wait();
  // Keeps the last colour on screen for another 100 ms before stopping.
  std::this_thread::sleep_for(100ms);
  const Recording rec = recorder.stop();
  // Wall time from just after start until stop returns. This is the bound that expectRateAndTimes
  // compares the delays against.
  const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  EXPECT_EQ(rec.error, QString());
  // The folder must hold exactly as many files as frames listed, no more and no fewer.
  EXPECT_EQ(QDir(settings.folder).entryList(QDir::Files).size(), rec.frames.size());
  expectRateAndTimes(rec, c.fps, wallMs);
  expectColoursInOrder(rec, kColours, colours, 1000.0 / c.fps);
  return rec;
}

class ScreenRecorderTest : public ::testing::Test {
protected:
  Xvfb x;
  QTemporaryDir dir;
  RecordSettings settings;

  void SetUp() override {
    // When Xvfb cannot start, the test is skipped with the reason instead of failing.
    if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(dir.isValid());
    settings.display = x.display();
    // This area lies inside the 640x480 screen that AnAreaBeyondTheScreenIsRefused reports.
    settings.region = QRect(100, 60, 160, 120);
    settings.folder = dir.path();
  }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

TEST_F(ScreenRecorderTest, FramesFollowThePictureAndTheDelaysItsTimes) {
  for (const RateCase c : kRateCases) {
    // Each rate gets an empty folder of its own, because start refuses a folder that already holds
    // a frame name.
    QTemporaryDir out;
    recordColours(settings, out.path(), c, [this](const QString& colour) { x.paint(colour); });
  }
}

TEST_F(ScreenRecorderTest, PauseLeavesAGapInTheCaptureNotInTheDelays) {
  // One frame every 50 ms. The bounds below are built from this period.
  settings.fps = 20;
  ASSERT_TRUE(x.paint(QStringLiteral("#ff0000")));
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(500ms);
  recorder.pause();
  // The pause has taken effect by the time pause returns.
  EXPECT_TRUE(recorder.paused());
  ASSERT_TRUE(x.paint(QStringLiteral("#00ff00")));  // shown only while paused
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(x.paint(QStringLiteral("#0000ff")));
  std::this_thread::sleep_for(50ms);
  recorder.resume();
  std::this_thread::sleep_for(500ms);
  const Recording rec = recorder.stop();

  const auto seen = runs(rec);
  // Only red, from before the pause, and blue, from after it, may appear. Green was on screen only
  // while paused and must be in no frame.
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].first, 0xff0000u);
  EXPECT_EQ(seen[1].first, 0x0000ffu);
  // About a second recorded, not the 1.65 s that passed; no frame stands for the pause.
  EXPECT_NEAR(totalMs(rec), 1000, 2 * 50 + 30);
  // No single delay may absorb the 650 ms pause. Two periods plus 20 ms allows for one late grab.
  for (int d : rec.delaysMs()) EXPECT_LE(d, 2 * 50 + 20);
}

TEST_F(ScreenRecorderTest, CancelLeavesNoFile) {
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(400ms);
  // Frames are already on disk before cancel, so cancel must remove the files it wrote as well as
  // stopping.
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
  // Polls for up to 100 × 20 ms = 2 s for the recorder to report the failure.
  for (int i = 0; i < 100 && !recorder.failed(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(recorder.failed());
  // stop still returns a Recording after a failure. It carries the error and the frames written
  // before it.
  const Recording rec = recorder.stop();
  EXPECT_TRUE(rec.error.contains(QStringLiteral("could not be written"))) << rec.error.toStdString();
  EXPECT_TRUE(rec.error.contains(folder)) << rec.error.toStdString();
  ASSERT_FALSE(rec.frames.isEmpty());
  QStringList listed;
  for (const RecordedFrame& f : rec.frames) listed.append(f.file);
  // The moved folder must hold exactly the listed frames, in name order. So the frames written
  // before the failure are kept, and no unlisted file remains.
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
  // Four kinds of entry are tried: a plain file, a link, a name that differs only in case and a
  // name without a number. All of them must be refused.
  for (const Case c : {Case{"rec0003.png", nullptr}, Case{"rec0002.png", "../victim.txt"}, Case{"REC0001.BMP", nullptr},
                       Case{"rec-old.bmp", "../absent"}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath(QString::fromLatin1(c.name));
    // On Unix QFile::link makes a symbolic link, and its relative target is kept as written.
    if (c.linkTo) ASSERT_TRUE(QFile::link(QString::fromLatin1(c.linkTo), path));
    else {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("precious");
    }
    settings.folder = out.path();
    ScreenRecorder recorder;
    const QString why = recorder.start(settings);
    // The refusal names the entry it found.
    EXPECT_TRUE(why.contains(QStringLiteral("already holds %1").arg(QString::fromLatin1(c.name)))) << why.toStdString();
    EXPECT_FALSE(recorder.running());
    // AllEntries with System also lists links whose target is missing. So this shows that start
    // created nothing beside the planted entry.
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
  // At 5 fps a grab comes every 200 ms, which leaves time to plant a link at the fourth frame's
  // name.
  settings.fps = 5;
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  ASSERT_TRUE(QFile::link(victim, planted));
  // Waits for up to 150 × 20 ms = 3 s for the fourth frame to be tried and fail.
  for (int i = 0; i < 150 && !recorder.failed(); ++i) std::this_thread::sleep_for(20ms);
  const Recording rec = recorder.stop();
  EXPECT_TRUE(rec.error.contains(QStringLiteral("rec0004.png could not be written"))) << rec.error.toStdString();
  // The three frames before the planted name are kept and listed.
  EXPECT_EQ(rec.frames.size(), 3);
  // The link is left in place and not followed, so nothing is created at its target.
  EXPECT_TRUE(QFileInfo(planted).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(victim));
}

TEST_F(ScreenRecorderTest, AnAreaBeyondTheScreenIsRefused) {
  settings.region = QRect(600, 0, 100, 100);
  ScreenRecorder recorder;
  // The message gives the area as width x height + x + y, followed by the screen size. Here 600 +
  // 100 exceeds 640.
  EXPECT_EQ(recorder.start(settings), QStringLiteral("The area 100x100+600+0 reaches beyond the screen (640x480)."));
  EXPECT_FALSE(recorder.running());
  // A refused start writes nothing.
  EXPECT_EQ(files(), QStringList());
}


// Through the real xdg-desktop-portal: its ScreenCast backend is the test's, its stream a
// PipeWire source of 336x256 pixels in RGBx with padded rows, whose crop rectangle leaves a
// 304x224 monitor inside a grey border.
class PortalRecorderTest : public ::testing::Test {
protected:
  PortalSession portal;
  QTemporaryDir dir;
  RecordSettings settings;
  // This is read when the fixture is built, before up repoints the variable. TearDown can then
  // restore it, or unset it if it was not set.
  QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");

  void SetUp() override { up(portal, {}); }
  void TearDown() override {
    if (savedBus.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
  }
  // Starts `p` and points this process's session bus at it; skips the test when a part is missing.
  void up(PortalSession& p, PortalSession::Options o) {
    // Every session started through up gets the same source. With its 16-pixel margin, the 336x256
    // picture leaves the 304x224 monitor.
    o.sourceArgs = QStringLiteral("--format RGBx --size 336x256 --margin 16 --rate 60");
    const QString why = p.start(o);
    // A reason starting with "error" is a failure of the harness itself. Any other non-empty
    // reason means a part is missing, and the test is skipped.
    ASSERT_FALSE(why.startsWith(QLatin1String("error"))) << why.toStdString();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(dir.isValid());
    // The recorder reaches the portal through this process's session bus, so the variable must
    // point at the private bus before any start.
    qputenv("DBUS_SESSION_BUS_ADDRESS", p.env(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8());
    settings.backend = CaptureBackend::Portal;
    settings.region = QRect(100, 60, 160, 120);
    settings.folder = dir.path();
  }
  // The source takes the colour without its leading '#'.
  void paint(const QString& colour) { ASSERT_TRUE(portal.send(colour.mid(1))); }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
  // Reads the backend's log and keeps one line per SelectSources call that the portal passed on.
  QStringList selectSourcesCalls() const {
    QFile log(portal.env(QStringLiteral("BACKEND_LOG")));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList calls;
    for (const QByteArray& line : log.readAll().split('\n'))
      if (line.contains(" SelectSources ")) calls.append(QString::fromUtf8(line));
    return calls;
  }
};

TEST_F(PortalRecorderTest, FramesFollowThePictureAndTheDelaysItsTimes) {
  for (const RateCase c : kRateCases) {
    QTemporaryDir out;
    const Recording rec =
        recordColours(settings, out.path(), c, [this](const QString& colour) { paint(colour); });
    // Crop and stride: the area's corners show the last colour, not the grey border.
    EXPECT_EQ(QSize(rec.width, rec.height), QSize(160, 120));
    ASSERT_FALSE(rec.frames.isEmpty());
    const QImage last(rec.folder + rec.frames.last().file);
    ASSERT_EQ(last.size(), QSize(160, 120));
    for (const QPoint p : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119)})
      EXPECT_EQ(last.pixel(p) & 0xffffff, 0x808080u) << p.x() << "," << p.y();
  }
}

TEST_F(PortalRecorderTest, PauseLeavesNoGapAndCancelNoFile) {
  settings.fps = 20;
  paint(QStringLiteral("#ff0000"));
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(500ms);
  recorder.pause();
  paint(QStringLiteral("#00ff00"));  // shown only while paused
  std::this_thread::sleep_for(600ms);
  paint(QStringLiteral("#0000ff"));
  std::this_thread::sleep_for(50ms);
  recorder.resume();
  std::this_thread::sleep_for(500ms);
  const Recording rec = recorder.stop();
  const auto seen = runs(rec);
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].first, 0xff0000u);
  EXPECT_EQ(seen[1].first, 0x0000ffu);
  EXPECT_NEAR(totalMs(rec), 1000, 2 * 50 + 30);

  // The same recorder object starts again after stop, into a new folder, to test cancel on this
  // backend.
  QTemporaryDir other;
  settings.folder = other.path();
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(recorder.framesWritten(), 0);
  recorder.cancel();
  EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), QStringList());
}

TEST_F(PortalRecorderTest, TheChoicesReachTheDesktopAndTheRestoreTokenIsHandedOn) {
  ScreenRecorder recorder;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  // The token is there as soon as start returns. The second check below reads it again after
  // cancel.
  const QString first = recorder.restoreToken();
  recorder.cancel();
  EXPECT_FALSE(first.isEmpty());

  // The second start hands the first token back and also asks for the cursor.
  settings.restoreToken = first;
  settings.cursor = true;
  ASSERT_EQ(recorder.start(settings).toStdString(), "");
  recorder.cancel();
  EXPECT_FALSE(recorder.restoreToken().isEmpty());

  // Monitors and windows, the cursor hidden and then embedded, kept until revoked; the second
  // time the portal found the token and gave the backend what it stored with it.
  const QStringList calls = selectSourcesCalls();
  ASSERT_EQ(calls.size(), 2);
  for (const char* part : {"\"types\": 3", "\"multiple\": False", "\"persist_mode\": 2"})
    EXPECT_TRUE(calls[0].contains(part) && calls[1].contains(part)) << part;
  EXPECT_TRUE(calls[0].contains("\"cursor_mode\": 1")) << calls[0].toStdString();
  EXPECT_TRUE(calls[1].contains("\"cursor_mode\": 2")) << calls[1].toStdString();
  EXPECT_FALSE(calls[0].contains("restore_data")) << calls[0].toStdString();
  EXPECT_TRUE(calls[1].contains("monitor-0")) << calls[1].toStdString();
}

TEST_F(PortalRecorderTest, WhatCannotBeRecordedIsSaid) {
  ScreenRecorder recorder;
  settings.region = QRect(200, 0, 160, 120);
  // 200 + 160 exceeds the 304-pixel width that the portal reports for its monitor.
  EXPECT_EQ(recorder.start(settings), QStringLiteral("The area 160x120+200+0 reaches beyond the screen (304x224)."));

  // The area is shrunk so that it passes the size check and the next failure can come only from
  // the bus.
  settings.region = QRect(0, 0, 16, 16);
  // The socket path does not exist inside the temporary folder, so no bus can be reached.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus").toUtf8());
  EXPECT_TRUE(recorder.start(settings).contains(QStringLiteral("needs the desktop portal")));

  PortalSession refusing;
  // up replaces the bus variable set above with the refusing session's bus.
  up(refusing, {.cancel = true});
  // GTEST_SKIP and ASSERT inside up only return from up, so the test must check for them itself.
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(recorder.start(settings), QStringLiteral("The screen recording was cancelled in the desktop's dialog."));
  EXPECT_FALSE(recorder.running());
  // A cancelled dialog leaves the folder empty.
  EXPECT_EQ(files(), QStringList());
}

TEST_F(PortalRecorderTest, AScaledMonitorGivesFramesInItsOwnPixelsAWindowIsRecordedWhole) {
  struct Case {
    const char* what;
    PortalSession::Options options;
    QRect region;
    QSize frames;
  };
  // At 200 % the region is given in logical pixels and the frames come in device pixels, so 80x60
  // becomes 160x120. A window is recorded whole at 304x224, whatever region is asked for.
  const Case cases[] = {
      {"monitor at 200 %: 304x224 pixels, 152x112 logical", {.scale = 2}, QRect(50, 30, 80, 60), QSize(160, 120)},
      {"a window of 304x224", {.window = true}, QRect(0, 0, 16, 16), QSize(304, 224)},
  };
  const QString base = settings.folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortalSession other;
    up(other, c.options);
    if (IsSkipped() || HasFatalFailure()) return;
    settings.region = c.region;
    // A folder of its own: a recording never goes where frames of another one lie.
    settings.folder = QDir(base).filePath(QString::number(&c - cases));
    ASSERT_TRUE(QDir().mkpath(settings.folder));
    // The picture is one solid colour, so both opposite corners must show it.
    ASSERT_TRUE(other.send(QStringLiteral("336699")));
    ScreenRecorder recorder;
    ASSERT_EQ(recorder.start(settings).toStdString(), "");
    std::this_thread::sleep_for(300ms);
    const Recording rec = recorder.stop();
    EXPECT_EQ(QSize(rec.width, rec.height), c.frames);
    ASSERT_FALSE(rec.frames.isEmpty());
    const QImage frame(rec.folder + rec.frames.last().file);
    EXPECT_EQ(frame.size(), c.frames);
    for (const QPoint p : {QPoint(0, 0), QPoint(c.frames.width() - 1, c.frames.height() - 1)})
      EXPECT_EQ(frame.pixel(p) & 0xffffff, 0x336699u);
  }
}

// End to end: a headless sway (pixman) and xdg-desktop-portal-wlr without a chooser, recording
// HEADLESS-1 while sway repaints its background.
TEST(SwayPortalTest, RecordsTheOutputWhileItsBackgroundChanges) {
  // This test has no fixture, so the bus variable is saved here and restored by hand on each path
  // that leaves after changing it.
  const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  PortalSession sway;
  const QString why = sway.start({.sway = true});
  ASSERT_FALSE(why.startsWith(QLatin1String("error"))) << why.toStdString();
  if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
  qputenv("DBUS_SESSION_BUS_ADDRESS", sway.env(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8());
  QTemporaryDir dir;
  RecordSettings settings;
  settings.backend = CaptureBackend::Portal;
  settings.region = QRect(100, 60, 160, 120);
  settings.folder = dir.path();
  settings.fps = 15;
  ScreenRecorder recorder;
  const QString error = recorder.start(settings);
  if (!error.isEmpty()) {
    QFile log(sway.env(QStringLiteral("BACKEND_LOG")));
    // The backend log tells a refused format apart from other start failures.
    const bool refused = log.open(QIODevice::ReadOnly) && log.readAll().contains("unable to receive a valid format");
    // Restored before GTEST_SKIP or FAIL, since both leave the test at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    if (refused)
      GTEST_SKIP() << "the installed xdg-desktop-portal-wlr refuses screencast without DMA-BUF (its 0.7.0 does this "
                      "under the pixman renderer): "
                   << error.toStdString();
    FAIL() << error.toStdString();
  }
  const auto began = Clock::now();
  const QStringList colours = {"#ff0000", "#00ff00", "#0000ff"};
  // Three colours, 400 ms each, set as the output's background through sway commands.
  ColourSequence paint(
      [&](const QString& c) { sway.send(QStringLiteral("output HEADLESS-1 bg %1 solid_color").arg(c)); }, colours,
      400ms);
  paint.wait();
  const Recording rec = recorder.stop();
  const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
  EXPECT_EQ(rec.error, QString());
  expectRateAndTimes(rec, settings.fps, wallMs);
  // At 15 fps the period is 66.7 ms, and the skip and run tolerances are built from it.
  expectColoursInOrder(rec, colours, paint, 1000.0 / settings.fps);
}

} // namespace
} // namespace framora::test
