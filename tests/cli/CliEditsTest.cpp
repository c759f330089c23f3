// framora-cli build with the shaping options, the project file, and the values it refuses.
#include "CliRun.h"
#include "codec/BmpFile.h"
#include "codec/GifDecode.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace framora::test {
namespace {

// Each test gets a fresh temporary folder holding three 24-bit BMP frames that the CLI is run
// against.
class CliEditsTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QStringList frames;  // three pictures of 30 x 20

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 3; ++i) {
      Bitmap b(30, 20, 24);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
          // Three bytes per pixel. Two channels ramp with x (8 per step, up to 232) and y (12 per
          // step, up to 228); the third is 0, 80 or 160 by frame, so no two frames match.
          std::uint8_t* p = b.row(y) + 3 * x;
          p[0] = std::uint8_t(8 * x);
          p[1] = std::uint8_t(12 * y);
          p[2] = std::uint8_t(80 * i);
        }
      frames << dir.filePath(QStringLiteral("f%1.bmp").arg(i));
      SaveBmpFile(b, QFile::encodeName(frames.last()).toStdString());
    }
  }
  // env is prepended unquoted, so it can carry a command prefix; each argument is shell-quoted,
  // and the run happens in the test folder.
  CliRun cli(const QStringList& args, const QString& env = {}) const {
    QString command = env + shellQuote(QStringLiteral(FRAMORA_CLI));
    for (const QString& a : args) command += u' ' + shellQuote(a);
    return RunShell(command, dir.path());
  }
  // Every build uses 1000 ms frames, which become 100 hundredths in the GIF, with the options
  // placed before the three frame files.
  QStringList build(const QString& out, const QStringList& options) const {
    return QStringList{"build", "--delay", "1000", "-o", out} + options + frames;
  }
  // A file that cannot be opened reads as an empty array.
  static QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(CliEditsTest, RefusedValuesExit64NamingTheValueAndWriteNothing) {
  const QString out = dir.filePath("x.gif"), project = dir.filePath("x.framora");
  struct Case {
    QStringList options;
    const char* named;
  };
  // For example, crop 10x10+25+0 ends at x 35 past width 30, and trim 2:9 asks for frames beyond
  // 3. Resizing a 1x20 crop to width 4000 scales the height 20 by 4000, which gives 80000.
  const Case cases[] = {
      {{"--crop", "0x5+0+0"}, "\"0x5+0+0\""},
      {{"--crop", "10x10"}, "\"10x10\""},
      {{"--crop", "10x10+25+0"}, "Crop 10x10+25+0 lies outside the picture of 30x20"},
      {{"--resize", "0x0"}, "\"0x0\""},
      {{"--resize", "640x"}, "\"640x\""},
      {{"--resize", "0%"}, "\"0%\""},
      {{"--resampler", "sinc"}, "\"sinc\""},
      {{"--rotate", "45"}, "\"45\""},
      {{"--flip", "d"}, "\"d\""},
      {{"--trim", "3:2"}, "\"3:2\""},
      {{"--trim", "0:2"}, "\"0:2\""},
      {{"--trim", "2:9"}, "Trim 2:9 goes beyond the 3 frames"},
      {{"--speed", "5"}, "\"5\""},
      {{"--speed", "0.1"}, "\"0.1\""},
      {{"--speed", "fast"}, "\"fast\""},
      {{"--max-fps", "0"}, "\"0\""},
      {{"--dedupe=300"}, "\"300\""},
      {{"--caption", "x", "--caption-colour", "red"}, "\"red\""},
      {{"--caption", "x", "--caption-position", "left"}, "\"left\""},
      {{"--caption", "x", "--caption-size", "0"}, "\"0\""},
      {{"--crop", "1x20+0+0", "--resize", "4000"}, "gives 4000x80000, more than 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    // --save-project is added to every case so the test can also show the project file is not
    // written.
    const CliRun r = cli(build(out, c.options + QStringList{"--save-project", project}));
    EXPECT_EQ(r.exit, 64) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.named))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(project));
  }
  // --reverse is a build option, so split refuses it with exit 64.
  const CliRun split = cli({"split", "--reverse", out, "-o", dir.filePath("s")});
  EXPECT_EQ(split.exit, 64);
  EXPECT_TRUE(split.err.contains("belong to build")) << split.err.toStdString();
}

TEST_F(CliEditsTest, OptionsShapeTheGif) {
  struct Case {
    QStringList options;
    int width, height;
    std::vector<int> hundredths;
  };
  // Traces: trim 2:3 keeps 2 frames and speed 4 turns 1000 ms into 25 hundredths. Yoyo makes 4
  // frames, and speed 0.5 doubles each to 200. A 10x8 crop rotated 90 becomes 8x10. Width 15 keeps
  // the aspect ratio for 15x10, and height 40 gives 60x40.
  const Case cases[] = {
      {{}, 30, 20, {100, 100, 100}},
      {{"--trim", "2:3", "--speed", "4"}, 30, 20, {25, 25}},
      {{"--yoyo", "--speed", "0.5"}, 30, 20, {200, 200, 200, 200}},
      {{"--reverse", "--crop", "10x8+2+3", "--rotate", "90"}, 8, 10, {100, 100, 100}},
      {{"--resize", "15", "--resampler", "bicubic", "--flip", "h"}, 15, 10, {100, 100, 100}},
      {{"--resize", "x40"}, 60, 40, {100, 100, 100}},
      {{"--resize", "10%", "--max-fps", "1", "--speed", "2"}, 3, 2, {50, 50, 50}},  // 1 s frames: all kept
      {{"--dedupe", "--caption", "Hi", "--caption-size", "8", "--caption-colour", "FFFF00", "--caption-position", "top"},
       30, 20, {100, 100, 100}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const QString out = dir.filePath(QStringLiteral("o%1.gif").arg(n++));
    // No display: captions are drawn on Qt's offscreen platform.
    const CliRun r = cli(build(out, c.options), QStringLiteral("env -u DISPLAY -u WAYLAND_DISPLAY "));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // Decoding with giflib checks the output independently of the writer.
    const DecodedGif gif = DecodeWithGiflib(QFile::encodeName(out).toStdString());
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    std::vector<int> delays;
    for (const DecodedFrame& f : gif.frames) delays.push_back(f.delay);
    EXPECT_EQ(delays, c.hundredths);
  }
}

TEST_F(CliEditsTest, AProjectBuildsTheSameBytesAgain) {
  const QString direct = dir.filePath("direct.webp"), project = dir.filePath("p.framora");
  const QStringList edits{"--trim", "1:2", "--yoyo", "--crop", "20x10+5+5", "--resize", "200%", "--caption", "Hi",
                          "--save-project", project};
  // The project is saved from a lossless build, yet the rebuilds below do not pass --lossless;
  // equal bytes show the project kept it.
  ASSERT_EQ(cli(build(direct, edits + QStringList{"--lossless"})).exit, 0);
  ASSERT_TRUE(QFile::exists(project));
  const QString once = dir.filePath("once.webp"), twice = dir.filePath("twice.webp");
  for (const QString& out : {once, twice}) {
    const CliRun r = cli({"build", "--project", project, "-o", out});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  }
  EXPECT_FALSE(bytes(once).isEmpty());
  // Identical bytes across both rebuilds and the direct build show the project reproduces the
  // build deterministically.
  EXPECT_EQ(bytes(once), bytes(twice));
  EXPECT_EQ(bytes(once), bytes(direct));
  // A project cannot be mixed with edit options: exit 64. A missing project file gives exit 2 with
  // the file named.
  const CliRun mixed = cli({"build", "--project", project, "--rotate", "90", "-o", once});
  EXPECT_EQ(mixed.exit, 64);
  const CliRun missing = cli({"build", "--project", dir.filePath("none.framora"), "-o", once});
  EXPECT_EQ(missing.exit, 2);
  EXPECT_TRUE(missing.err.contains("none.framora")) << missing.err.toStdString();
}

} // namespace
} // namespace framora::test
