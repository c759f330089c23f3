// framora-cli record against a private Xvfb: the frames and template it writes, building from
// that template, Ctrl+C, and the command lines it refuses; then in a Wayland session through the
// real desktop portal: the backend chosen by itself or by --backend, and the permission kept.
#include "CliRun.h"
#include "support/PortalSession.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace framora::test {
namespace {

using Outcome = CliRun;

// Drives framora-cli's record command as a shell script would, against a private X server that
// SetUp starts for each test, and checks the frames, the CSV template and the exit codes it
// leaves. shell() puts CLI, DISPLAY and an empty WAYLAND_DISPLAY in front of one sh -c line and
// hands it to RunShell, which captures both outputs in the temporary folder. cli() quotes each
// argument after "$CLI". readTemplate() turns a written template into (file, delay) rows plus the
// fields of its size line. CliPortalRecordTest reuses these helpers but replaces SetUp with a
// portal session and runs the tool through wayland() with DISPLAY cleared.
class CliRecordTest : public ::testing::Test {
protected:
  // Started in SetUp; shell() passes its display() as DISPLAY unless the caller gives one.
  Xvfb x;
  // RunShell writes stdout.txt and stderr.txt here, and every test writes its frames and templates
  // beneath it.
  QTemporaryDir dir;

  void SetUp() override {
    // A non-empty reason from start() means no server could run, so the test is skipped, not
    // failed.
    if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(dir.isValid());
  }

  // Runs a shell line in which $CLI is framora-cli, with DISPLAY set to the test's server.
  Outcome shell(const QString& line, const QString& display = {}) const {
    // The variables prefix the sh -c command, so they hold only for that shell. A null display
    // means the server's own, while a non-null empty string such as QStringLiteral("") yields
    // "DISPLAY=''", which is how the refusal case unsets it. WAYLAND_DISPLAY is emptied so that
    // only X11 is offered.
    const QString command = "CLI=" + shellQuote(QStringLiteral(FRAMORA_CLI)) + " DISPLAY=" +
                            shellQuote(display.isNull() ? x.display() : display) + " WAYLAND_DISPLAY= sh -c " +
                            shellQuote(line);
    // The folder only receives the captured output files; the command is not run from it, so paths
    // are passed absolute.
    return RunShell(command, dir.path());
  }
  Outcome cli(const QStringList& args, const QString& display = {}) const {
    // "$CLI" is expanded inside the inner shell and kept whole by the double quotes; each argument
    // is single-quoted, so {"--region", "10x10"} becomes "$CLI" '--region' '10x10'.
    QString line = QStringLiteral("\"$CLI\"");
    for (const QString& a : args) line += u' ' + shellQuote(a);
    return shell(line, display);
  }

  // Rows of a template: file and delay, then the size line's fields.
  static std::pair<QList<std::pair<QString, int>>, QStringList> readTemplate(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    // Lines are split on CRLF with empty parts dropped, so the trailing CRLF adds no line: the
    // first line is the folder, the middle ones are frames, and the last is the size line.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QList<std::pair<QString, int>> rows;
    // Fewer than two lines means there is no size line; an empty pair gives callers zero rows and
    // an empty size.
    if (lines.size() < 2) return {};
    // This runs from 1 to size - 2, skipping the folder line and the size line; with 4 lines it
    // reads rows 1 and 2.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
      const QStringList fields = lines[i].split(u';');
      // Every recorded row must carry 0 in its third field.
      EXPECT_EQ(fields.value(2), QStringLiteral("0")) << lines[i].toStdString();
      // value() returns an empty string for a missing field and toInt() turns that into 0, so a
      // short row gives delay 0 instead of reading out of range.
      rows.append({fields.value(0), fields.value(1).toInt()});
    }
    return {rows, lines.last().split(u';')};
  }
};

TEST_F(CliRecordTest, RecordsForTheGivenTimeAndTheTemplateBuilds) {
  const QString frames = dir.filePath("rec"), csv = dir.filePath("rec/rec.csv");
  ASSERT_TRUE(x.paint("#336699"));
  // At 20 fps each period is 50 ms, so 1.5 s comes to about 30 frames.
  const Outcome r = cli({"record", "--region", "160x120+50+40", "--fps", "20", "--seconds", "1.5", "-o", frames,
                     "--template", csv});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  const auto [rows, size] = readTemplate(csv);
  // Standard output lists one path per frame written, one per line.
  const QStringList paths = r.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(paths.size(), rows.size());
  int total = 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // Frames are numbered from 1, padded to four digits: i = 0 gives rec0001.png.
    EXPECT_EQ(paths[i], QDir(frames).filePath(QStringLiteral("rec%1.png").arg(i + 1, 4, 10, QLatin1Char('0'))));
    EXPECT_EQ(rows[i].first, QFileInfo(paths[i]).fileName());
    total += rows[i].second;
  }
  // The given time within 2 %, and a late last grab (one period at 20 fps); the rate within 5 %.
  EXPECT_NEAR(total, 1500, 1500 * 0.02 + 50);
  // For 1500 ms this expects 30 rows, within 1 + 0.05 * 30 = 2.5.
  EXPECT_NEAR(rows.size(), total * 20 / 1000.0, 1 + 0.05 * rows.size());
  // The size line holds width, height and frame count.
  EXPECT_EQ(size, (QStringList{"160", "120", QString::number(rows.size())}));

  const QString gif = dir.filePath("rec.gif");
  const Outcome build = cli({"build", "--template", csv, "-o", gif});
  EXPECT_EQ(build.exit, 0) << build.err.toStdString();
  EXPECT_GT(QFileInfo(gif).size(), 0);

  // The frames of this recording are not overwritten by the next one.
  const Outcome again = cli({"record", "--region", "16x16+0+0", "--seconds", "0.2", "-o", frames});
  EXPECT_EQ(again.exit, 1);
  EXPECT_TRUE(again.err.contains("already holds rec0001.png")) << again.err.toStdString();
}

// A folder with a frame and a planted link at frame names is refused; both stay as they were.
TEST_F(CliRecordTest, NeverWritesOverOrThroughFilesAtFrameNames) {
  // rec0003.png is a real file and rec0002.png a dangling relative link to victim.txt in the test
  // folder; the error names rec0002.png, the lowest occupied frame name.
  const Outcome r = shell(QStringLiteral("cd %1 && mkdir d && echo precious > d/rec0003.png && "
                                         "ln -s ../victim.txt d/rec0002.png && "
                                         "\"$CLI\" record --region 32x32+0+0 --seconds 1 -o d")
                              .arg(shellQuote(dir.path())));
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("already holds rec0002.png; record into an empty folder")) << r.err.toStdString();
  // Nothing is printed, because no frame was written.
  EXPECT_EQ(r.out, QString());
  QFile precious(dir.filePath("d/rec0003.png"));
  ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
  EXPECT_EQ(precious.readAll(), "precious\n");
  EXPECT_TRUE(QFileInfo(dir.filePath("d/rec0002.png")).isSymLink());
  // The link's target never appears, so nothing was written through it.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("victim.txt")));
}

// However short the time, one frame is recorded; it lasts its period.
TEST_F(CliRecordTest, ATimeShorterThanAFrameRecordsOneFrame) {
  const QString frames = dir.filePath("one"), csv = dir.filePath("one.csv");
  // At 1 fps a frame lasts 1000 ms, twice the time asked for, yet one frame is still kept with a
  // full period.
  const Outcome r = cli({"record", "--region", "16x16+0+0", "--fps", "1", "--seconds", "0.5", "-o", frames,
                         "--template", csv});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  const auto [rows, size] = readTemplate(csv);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_NEAR(rows[0].second, 1000, 50);
  EXPECT_EQ(QDir(frames).entryList(QDir::Files), QStringList{"rec0001.png"});
}

TEST_F(CliRecordTest, CtrlCEndsTheRecordingAndKeepsIt) {
  const QString frames = dir.filePath("f"), csv = dir.filePath("f.csv");
  // The recorder runs in the background; after 0.8 s it gets SIGINT, and wait returns its exit
  // status, which becomes the shell's status. No --seconds is given here.
  const Outcome r = shell(QStringLiteral("\"$CLI\" record --region 64x48+0+0 --fps 25 -o %1 --template %2 & "
                                     "sleep 0.8; kill -INT $!; wait $!")
                          .arg(shellQuote(frames), shellQuote(csv)));
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  const auto [rows, size] = readTemplate(csv);
  // At 25 fps, 0.8 s is about 20 frames; more than 5 leaves room for start-up time.
  EXPECT_GT(rows.size(), 5);
  // Each template row has its frame file and no frame is left without a row.
  EXPECT_EQ(QDir(frames).entryList(QDir::Files).size(), rows.size());
}

TEST_F(CliRecordTest, RefusesWhatCannotBeRecorded) {
  const QString out = dir.filePath("o");
  struct Case {
    QStringList args;
    int exit;
    const char* says;
    // Null means the server's display; an empty literal unsets DISPLAY, as in the last case.
    QString display = {};
  };
  // Exit 64 is for command lines refused before recording; exit 1 is for problems found only
  // against the screen, as when 100 pixels from x = 600 reach 700 on a 640-pixel-wide screen.
  const Case cases[] = {
      {{"record", "-o", out}, 64, "--region WIDTHxHEIGHT+X+Y"},
      {{"record", "--region", "10x10", "-o", out}, 64, "not \"10x10\""},
      {{"record", "--region", "10x10+0+0"}, 64, "record needs -o DIR"},
      {{"record", "--region", "10x10+0+0", "--fps", "0", "-o", out}, 64, "--fps needs"},
      {{"record", "--region", "10x10+0+0", "--fps", "61", "-o", out}, 64, "--fps needs"},
      {{"record", "--region", "10x10+0+0", "--seconds", "-1", "-o", out}, 64, "--seconds needs"},
      {{"record", "--region", "10x10+0+0", "--format", "gif", "-o", out}, 64, "--format needs png or bmp"},
      {{"record", "--region", "10x10+0+0", "--backend", "wayland", "-o", out}, 64, "--backend needs portal or x11"},
      {{"info", "x.gif", "--backend", "x11"}, 64, "--backend and --cursor belong to record"},
      {{"extract", "v.avi", "--seconds", "5", "-o", out}, 64, "belong to record"},
      {{"info", "x.gif", "--fps", "5"}, 64, "--fps belongs to build and record"},
      {{"record", "--region", "100x100+600+0", "--seconds", "1", "-o", out}, 1, "reaches beyond the screen (640x480)"},
      {{"record", "--region", "10x10+0+0", "--seconds", "1", "-o", out}, 1, "DISPLAY is not set", QStringLiteral("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome r = cli(c.args, c.display);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    // No case may leave frame files in the output folder.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
  }
}

// A Wayland session without X11: the test's portal and its PipeWire colour source (304x224).
class CliPortalRecordTest : public CliRecordTest {
protected:
  // Provides the session bus, the config home and the backend log that wayland() and
  // selectSourcesWithRestoreData() read.
  PortalSession portal;

  void SetUp() override {
    // A 336x256 source with a 16-pixel margin on each side leaves 336 - 32 = 304 by 256 - 32 =
    // 224. This SetUp does not call the base one, so no X server is started.
    const QString why = portal.start({.sourceArgs = QStringLiteral("--format BGRx --size 336x256 --margin 16")});
    // A reason starting with "error" fails the test; any other non-empty reason skips it.
    ASSERT_FALSE(why.startsWith(QLatin1String("error"))) << why.toStdString();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(dir.isValid());
  }
  // With DISPLAY empty and WAYLAND_DISPLAY set, the tool sees only the test's Wayland session, and
  // it keeps its settings under the portal's config home.
  Outcome wayland(const QStringList& args) const {
    QString line = QStringLiteral("\"$CLI\"");
    for (const QString& a : args) line += u' ' + shellQuote(a);
    const QString command =
        "CLI=" + shellQuote(QStringLiteral(FRAMORA_CLI)) + " DISPLAY= WAYLAND_DISPLAY=wayland-test" +
        " DBUS_SESSION_BUS_ADDRESS=" + shellQuote(portal.env("DBUS_SESSION_BUS_ADDRESS")) +
        " XDG_CONFIG_HOME=" + shellQuote(portal.env("XDG_CONFIG_HOME")) + " sh -c " + shellQuote(line);
    return RunShell(command, dir.path());
  }
  int selectSourcesWithRestoreData() const {
    QFile log(portal.env("BACKEND_LOG"));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    int n = 0;
    // Each log line that is a SelectSources call naming monitor-0 adds the bool as 0 or 1.
    for (const QByteArray& l : log.readAll().split('\n')) n += l.contains(" SelectSources ") && l.contains("monitor-0");
    return n;
  }
};

TEST_F(CliPortalRecordTest, AWaylandSessionRecordsThroughThePortalAndKeepsThePermission) {
  ASSERT_TRUE(portal.send("3366cc"));
  const QString frames = dir.filePath("rec"), csv = dir.filePath("rec.csv");
  const Outcome r = wayland({"record", "--region", "120x80+10+20", "--fps", "20", "--seconds", "1", "-o", frames,
                             "--template", csv});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  const auto [rows, size] = readTemplate(csv);
  // 20 fps for 1 s gives about 20 rows.
  EXPECT_NEAR(rows.size(), 20, 2);
  EXPECT_EQ(size, (QStringList{"120", "80", QString::number(rows.size())}));
  const QImage first(QDir(frames).filePath("rec0001.png"));
  EXPECT_EQ(first.size(), QSize(120, 80));
  // The alpha byte is masked off so that only the colour sent to the source is compared.
  EXPECT_EQ(first.pixel(0, 0) & 0xffffff, 0x3366ccu);

  // The token the desktop gave is kept beside the settings and offered the next time.
  QSettings state(portal.env("XDG_CONFIG_HOME") + "/gifanidat/framora-window.ini", QSettings::IniFormat);
  const QString token = state.value("recorder/portal_restore_token").toString();
  EXPECT_FALSE(token.isEmpty());
  // The first run had no token to offer, so no counted SelectSources line exists yet.
  EXPECT_EQ(selectSourcesWithRestoreData(), 0);
  const Outcome again = wayland({"record", "--backend", "portal", "--region", "16x16+0+0", "--seconds", "0.2", "-o",
                                 dir.filePath("again")});
  EXPECT_EQ(again.exit, 0) << again.err.toStdString();
  // The second run offered the stored token, which adds exactly one counted line.
  EXPECT_EQ(selectSourcesWithRestoreData(), 1);
  // sync() rereads the file the other process rewrote.
  state.sync();
  EXPECT_FALSE(state.value("recorder/portal_restore_token").toString().isEmpty());

  // X11 forced where there is none.
  const Outcome x11 = wayland({"record", "--backend", "x11", "--region", "16x16+0+0", "--seconds", "0.2", "-o",
                               dir.filePath("x11")});
  // With no DISPLAY, forcing x11 exits 1 and names XWayland.
  EXPECT_EQ(x11.exit, 1);
  EXPECT_TRUE(x11.err.contains("XWayland")) << x11.err.toStdString();
}

} // namespace
} // namespace framora::test
