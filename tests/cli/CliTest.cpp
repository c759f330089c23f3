// framora-cli as a script would use it: build, info (text and JSON), split, rebuild from the
// template, extract a video, and the error exits.
#include "CliRun.h"
#include "codec/BmpFile.h"
#include "codec/GIFImage.h"
#include "codec/SeenFrames.h"
#include "video/TestVideo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace framora::test {
namespace {

// Runs framora-cli as a script would, through RunShell, and checks its exit codes, its output and
// the files it writes for build, info, split and extract. CliTest's SetUp writes three 24-bit BMP
// frames of 30x20, 48x16 and 20x40, so the screen built from all of them is 48x40. cli() assembles
// the quoted command line, and info() parses info --json, which most tests use to read back what
// build wrote. Most tests loop over tables of cases; CliOptimisedSplitTest runs over the GIFs from
// OptimisedGifs(), and CliExtractTest adds an MJPEG AVI made in its SetUp. Picture24 draws
// gradient pictures that differ by seed.
Bitmap Picture24(int w, int h, int seed) {
  // Three bytes per pixel, as row() + 3 * x shows.
  Bitmap b(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      // Byte 0 runs from 0 at the left to 255 at x = w - 1; for w = 30, x = 15 gives 15 * 255 / 29
      // = 131.
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      // This wraps modulo 256: seed 2 at x = 20, y = 19 gives 140 + 380 = 520, which is stored as
      // 8.
      p[2] = static_cast<std::uint8_t>(seed * 70 + x * y);
    }
  return b;
}

class CliTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  // Paths of the three BMPs written in SetUp, in the order their sizes are listed.
  QStringList frames;
  // An empty value means the command runs wherever the test binary runs.
  QString workDir;  // where the command runs, when set
  QString locale;   // LANG and LC_ALL of the command, when set

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The largest width, 48, and the largest height, 40, come from different frames.
    const int sizes[][2] = {{30, 20}, {48, 16}, {20, 40}};
    for (int i = 0; i < 3; ++i) {
      // The names contain a space, so every command built from them depends on shellQuote.
      frames << dir.filePath(QStringLiteral("frame %1.bmp").arg(i));
      SaveBmpFile(Picture24(sizes[i][0], sizes[i][1], i), QFile::encodeName(frames.last()).toStdString());
    }
  }

  CliRun cli(const QStringList& args) const {
    QString command = shellQuote(QStringLiteral(FRAMORA_CLI));
    // The locale goes in front of the binary first; the cd, added next, goes in front of that,
    // giving cd 'w' && LANG='C' LC_ALL='C' 'cli' followed by the arguments.
    if (!locale.isEmpty()) command = "LANG=" + shellQuote(locale) + " LC_ALL=" + shellQuote(locale) + ' ' + command;
    if (!workDir.isEmpty()) command = "cd " + shellQuote(workDir) + " && " + command;
    for (const QString& a : args) command += u' ' + shellQuote(a);
    return RunShell(command, dir.path());
  }

  // The checks use EXPECT, so a failed run returns an empty object and the caller's comparisons
  // fail instead of stopping.
  QJsonObject info(const QString& gif) const {
    const CliRun r = cli({"info", "--json", gif});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    return doc.object();
  }
};

// The extension chooses the format; info reads WebP and APNG back (delays in ms, loop).
TEST_F(CliTest, BuildExportsByExtensionAndInfoReadsWebPAndApng) {
  struct Case {
    const char* name;
    QStringList options;
    const char* format;
    int loop;
  };
  // Info reports loop 0 for a looping animation and 1 with --no-loop; out.png is still written as
  // APNG.
  const Case cases[] = {{"out.webp", {"--quality", "90"}, "WebP", 0},
                        {"out lossless.webp", {"--lossless", "--no-loop"}, "WebP", 1},
                        {"out.apng", {}, "APNG", 0},
                        {"out.png", {"--no-loop"}, "APNG", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath(QString::fromLatin1(c.name));
    const CliRun r = cli(QStringList{"build", "--delay", "35"} + c.options + QStringList{"-o", file} + frames);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QJsonObject o = info(file);
    EXPECT_EQ(o.value("format").toString(), QString::fromLatin1(c.format));
    // The widest and tallest frames set the size of the animation.
    EXPECT_EQ(o.value("width").toInt(), 48);
    EXPECT_EQ(o.value("height").toInt(), 40);
    EXPECT_EQ(o.value("loop").toInt(-1), c.loop);
    const QJsonArray f = o.value("frames").toArray();
    ASSERT_EQ(f.size(), 3);
    for (const QJsonValue& frame : f) EXPECT_EQ(frame.toObject().value("delay_ms").toInt(), 35);
    const CliRun text = cli({"info", file});
    EXPECT_TRUE(text.out.contains(QStringLiteral("Format:  %1").arg(c.format))) << text.out.toStdString();
  }
  // Videos: the file, its name kept.
  for (const char* name : {"out.mp4", "out.webm"}) {
    const QString file = dir.filePath(QString::fromLatin1(name));
    const CliRun r = cli(QStringList{"build", "--delay", "40", "-o", file} + frames);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0) << name;
  }
  // A damaged WebP is named and refused.
  QFile whole(dir.filePath("out.webp"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QFile cut(dir.filePath("cut.webp"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // Only the first half of the WebP is copied, which info must report as damaged, with exit 2.
  cut.write(whole.read(whole.size() / 2));
  cut.close();
  const CliRun damaged = cli({"info", dir.filePath("cut.webp")});
  EXPECT_EQ(damaged.exit, 2);
  EXPECT_TRUE(damaged.err.contains("cut.webp") && damaged.err.contains("damaged WebP")) << damaged.err.toStdString();
}

TEST_F(CliTest, BuildWritesWhatInfoReports) {
  const QString gif = dir.filePath("out.gif");
  // 250 ms is stored in hundredths of a second, so info shows 25.
  const CliRun r = cli(QStringList{"build", "--delay", "250", "--disposal", "2", "-o", gif} + frames);
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  const QJsonObject o = info(gif);
  EXPECT_EQ(o["screen_width"].toInt(), 48);
  EXPECT_EQ(o["screen_height"].toInt(), 40);
  EXPECT_EQ(o["loop"].toInt(-1), 0);
  const QJsonArray f = o["frames"].toArray();
  ASSERT_EQ(f.size(), 3);
  const int sizes[][2] = {{30, 20}, {48, 16}, {20, 40}};
  for (int i = 0; i < 3; ++i) {
    const QJsonObject fr = f[i].toObject();
    EXPECT_EQ(fr["width"].toInt(), sizes[i][0]);
    EXPECT_EQ(fr["height"].toInt(), sizes[i][1]);
    EXPECT_EQ(fr["left"].toInt(), 0);
    EXPECT_EQ(fr["top"].toInt(), 0);
    EXPECT_EQ(fr["delay"].toInt(), 25);
    EXPECT_EQ(fr["disposal"].toInt(), 2);
    // Without --transparent no frame has a transparent index.
    EXPECT_TRUE(fr["transparent_index"].isNull());
    EXPECT_GT(fr["colors"].toInt(), 1);
  }
  // giflib decodes the file on its own, apart from the tool's reader.
  const DecodedGif decoded = DecodeWithGiflib(QFile::encodeName(gif).toStdString());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames.size(), 3u);

  // The canvas fields appear only when frames reach beyond the stored screen, as the grown-canvas
  // test below shows.
  EXPECT_FALSE(o.contains("canvas_width"));
  EXPECT_FALSE(o.contains("canvas_height"));

  const CliRun text = cli({"info", gif});
  EXPECT_EQ(text.exit, 0);
  EXPECT_TRUE(text.out.contains("Screen:  48 x 40")) << text.out.toStdString();
  EXPECT_FALSE(text.out.contains("Canvas"));
  EXPECT_TRUE(text.out.contains("Loop:    0 (forever)"));
}

TEST_F(CliTest, BuildOptionsFollowTheCreateRules) {
  struct Case {
    QStringList options;
    QString outName;  // the name written
    // Gets the info object of outName and the build's run, so it can check stderr too.
    std::function<void(const QJsonObject&, const CliRun&)> check;
  };
  const std::vector<Case> cases = {
      {{"--no-loop"}, "a.gif", [](const QJsonObject& o, const CliRun&) { EXPECT_TRUE(o["loop"].isNull()); }},
      {{"--delay", "50"}, "a.gif",
       [](const QJsonObject& o, const CliRun& r) {
         // The warning appears once and counts all three frames instead of repeating per frame.
         EXPECT_EQ(r.err.count("Minimum delay 10ms! (3 frames)"), 1) << r.err.toStdString();
         EXPECT_EQ(o["frames"].toArray()[2].toObject()["delay"].toInt(), 10);
       }},
      {{"--delay", "60000"}, "a.gif",
       [](const QJsonObject& o, const CliRun& r) {
         EXPECT_EQ(r.err.count("Maximum delay 5000ms! (3 frames)"), 1) << r.err.toStdString();
         EXPECT_EQ(o["frames"].toArray()[0].toObject()["delay"].toInt(), 5000);
       }},
      {{"--disposal", "7"}, "a.gif",
       [](const QJsonObject& o, const CliRun&) { EXPECT_EQ(o["frames"].toArray()[1].toObject()["disposal"].toInt(), 0); }},
      {{"--size", "100x90"}, "a.gif",
       [](const QJsonObject& o, const CliRun&) {
         EXPECT_EQ(o["screen_width"].toInt(), 100);
         EXPECT_EQ(o["screen_height"].toInt(), 90);
       }},
      {{"--transparent", "FFFBF0", "--no-optimize"}, "a.gif",
       [](const QJsonObject& o, const CliRun&) {
         // With --no-optimize every frame keeps its own transparent index.
         for (const auto& f : o["frames"].toArray()) EXPECT_FALSE(f.toObject()["transparent_index"].isNull());
       }},
      {{"--threads", "1"}, "a.gif", [](const QJsonObject& o, const CliRun&) { EXPECT_EQ(o["frames"].toArray().size(), 3); }},
      // The second writer: 30 frames per second kept to the hundredth, rounding carried.
      {{"--best", "--fps", "30"}, "a.gif",
       [](const QJsonObject& o, const CliRun& r) {
         EXPECT_FALSE(r.err.contains("delay")) << r.err.toStdString();
         EXPECT_EQ(o["screen_width"].toInt(), 48);
         EXPECT_EQ(o["screen_height"].toInt(), 40);
         const QJsonArray f = o["frames"].toArray();
         ASSERT_EQ(f.size(), 3);
         // Three frames at 30 fps span 10 hundredths; the rounding is carried, so the first two
         // hold 6 and the last 4.
         EXPECT_EQ(f[0].toObject()["delay"].toInt() + f[1].toObject()["delay"].toInt(), 6);
         EXPECT_EQ(f[2].toObject()["delay"].toInt(), 4);
       }},
      {{"--palette", "octree", "--shrink", "--delay", "15"}, "a.gif",
       [](const QJsonObject& o, const CliRun& r) {
         // The octree palette with --shrink warns with a different minimum from the default
         // writer.
         EXPECT_EQ(r.err.count("Minimum delay 20ms! (3 frames)"), 1) << r.err.toStdString();
         EXPECT_EQ(o["frames"].toArray()[0].toObject()["delay"].toInt(), 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    // Removing the output first makes info read this case's file, not a leftover from the last
    // case.
    QFile::remove(dir.filePath(c.outName));
    // The output is always requested as a.gif; outName is the name the check reads.
    const CliRun r = cli(QStringList{"build"} + c.options + QStringList{"-o", dir.filePath("a.gif")} + frames);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    c.check(info(dir.filePath(c.outName)), r);
  }
  // The output always gets the extension .gif.
  ASSERT_EQ(cli(QStringList{"build", "-o", dir.filePath("clip.bmp")} + frames).exit, 0);
  EXPECT_TRUE(QFile::exists(dir.filePath("clip.gif")));
  EXPECT_FALSE(QFile::exists(dir.filePath("clip.bmp")));
}

// The frames are smaller than the screen: split as seen, composed on it (where no frame has
// drawn, the player's white), or with --raw as stored with their own sizes and disposals.
TEST_F(CliTest, SplitGivesFrameFilesAndATemplateThatRebuildsTheSameFrames) {
  const QString gif = dir.filePath("out.gif");
  // Disposal 1 lets the raw split be checked for keeping it.
  ASSERT_EQ(cli(QStringList{"build", "--delay", "300", "--disposal", "1", "-o", gif} + frames).exit, 0);
  const DecodedGif a = DecodeWithGiflib(QFile::encodeName(gif).toStdString());
  ASSERT_TRUE(a.ok) << a.error;
  struct Case {
    QStringList options;
    QString rows;
  };
  // Plain split composes each frame on the 48x40 screen with disposal 0; --raw keeps the stored
  // disposal 1, and its size line shows 30;20, the first frame's size.
  const std::vector<Case> cases = {
      {{}, "img0.bmp;300;0\r\nimg1.bmp;300;0\r\nimg2.bmp;300;0\r\n48;40;3\r\n"},
      {{"--raw"}, "img0.bmp;300;1\r\nimg1.bmp;300;1\r\nimg2.bmp;300;1\r\n30;20;3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const QString out = dir.filePath("split dir");
    // Each case starts from an empty folder so that no earlier frames are counted.
    QDir(out).removeRecursively();
    const CliRun split = cli(QStringList{"split"} + c.options + QStringList{gif, "-o", out});
    ASSERT_EQ(split.exit, 0) << split.err.toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(QFile::exists(out + QStringLiteral("/img%1.bmp").arg(i)));
    QFile t(out + "/template.csv");
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // The first line is the folder with a trailing slash, then one name;delay;disposal row per
    // frame, then the size line.
    EXPECT_EQ(QString::fromUtf8(t.readAll()), out + "/\r\n" + c.rows);
    const QString again = dir.filePath("again.gif");
    const CliRun rebuild = cli({"build", "--template", out + "/template.csv", "-o", again});
    ASSERT_EQ(rebuild.exit, 0) << rebuild.err.toStdString();
    const DecodedGif b = DecodeWithGiflib(QFile::encodeName(again).toStdString());
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    if (c.options.isEmpty()) {
      // With white beside them the frames may have more than 256 colours (24 bits, reduced
      // again by the rebuild), so the files themselves are compared with what is seen.
      const auto seen = SeenFrames(a);
      for (std::size_t i = 0; i < seen.size(); ++i) {
        const Bitmap bmp = LoadBmpFile(QFile::encodeName(out + QStringLiteral("/img%1.bmp").arg(i)).toStdString());
        ASSERT_EQ(std::make_pair(bmp.width(), bmp.height()), std::make_pair(48, 40));
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 48; ++x) {
            // A seen pixel keeps red, green and blue in its low three bytes; a zero top byte means
            // nothing was drawn there, so 0x00000000 expects white, while 0xFF102030 expects
            // {0x10, 0x20, 0x30}.
            const std::uint32_t v = seen[i][std::size_t(y) * 48 + std::size_t(x)];
            const Rgb expected = v >> 24 ? Rgb{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}
                                         : Rgb{255, 255, 255};
            ASSERT_EQ(bmp.pixel(x, y), expected) << "frame " << i << " at " << x << "," << y;
          }
      }
      // Only the rebuilt screen size is compared here; the pixels were checked on the split files.
      EXPECT_EQ(std::make_pair(b.width, b.height), std::make_pair(48, 40));
      continue;
    }
    // Raw frames are rebuilt as they were stored, so colours and disposals must match frame by
    // frame.
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
      EXPECT_EQ(a.frames[i].rgb, b.frames[i].rgb) << i;
      EXPECT_EQ(a.frames[i].disposal, b.frames[i].disposal);
    }
  }
}

TEST_F(CliTest, ErrorsGiveAMessageAndAnExitCode) {
  QFile junk(dir.filePath("junk.gif"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a gif");
  junk.close();
  const QString one = dir.filePath("one.gif");
  // A one-frame GIF, which split must refuse as not animated.
  ASSERT_EQ(cli({"build", "-o", one, frames.first()}).exit, 0);
  struct Case {
    QStringList args;
    int exit;
    QString message;
  };
  // 64 is for a wrong command line, 2 for an input that cannot be read, and 1 for a build or split
  // that fails on its content.
  const std::vector<Case> cases = {
      {{"info", dir.filePath("junk.gif")}, 2, "junk.gif"},
      {{"info", "--json", dir.filePath("missing.gif")}, 2, "missing.gif"},
      {{"build", dir.filePath("frame 0.bmp")}, 64, "-o"},
      {{"build", "--bogus", "-o", dir.filePath("x.gif"), frames.first()}, 64, "unknown option --bogus"},
      {{"build", "--size", "big", "-o", dir.filePath("x.gif"), frames.first()}, 64, "--size"},
      {{"build", "--transparent", "red", "-o", dir.filePath("x.gif"), frames.first()}, 64, "--transparent"},
      {{"build", "-o", dir.filePath("x.gif"), frames.first(), dir.filePath("nothere.bmp")}, 1, "nothere.bmp"},
      {{"build", "--template", dir.filePath("none.csv"), "-o", dir.filePath("x.gif")}, 2, "none.csv"},
      {{"split", one, "-o", dir.filePath("s")}, 1, "This file seems to be a static not an animated Gif!"},
      {{"split", dir.filePath("missing.gif"), "-o", dir.filePath("s")}, 2, "missing.gif"},
      {{"split", dir.filePath("frame 0.bmp"), "-o", dir.filePath("s")}, 1, "Invalid file format!"},
      {{"explode"}, 64, "unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    // No case prints anything to standard output.
    EXPECT_TRUE(r.out.isEmpty());
  }
  // No failing case left an output file behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("x.gif")));
}

TEST_F(CliTest, BadValuesExit64NamingTheOption) {
  const QString x = dir.filePath("x.gif"), one = dir.filePath("one.gif");
  const QStringList build = {"build", "-o", x, frames.first()};
  struct Case {
    QStringList args;
    QString option;
  };
  // Every case must exit 64 and name the option. Build's --fps stops at 50 and record's at 60, and
  // 2147483648 is one more than the largest delay allowed.
  const std::vector<Case> cases = {
      {build + QStringList{"--delay", "abc"}, "--delay"},
      {build + QStringList{"--delay", "-5"}, "--delay"},
      {build + QStringList{"--delay", "2.5"}, "--delay"},
      {build + QStringList{"--delay"}, "--delay"},
      {build + QStringList{"--disposal", "two"}, "--disposal"},
      {build + QStringList{"--size", "0x0"}, "--size"},
      {build + QStringList{"--size", "65536x65536"}, "--size"},
      {build + QStringList{"--size", "64x"}, "--size"},
      {build + QStringList{"--size", "-4x9"}, "--size"},
      {build + QStringList{"--threads", "0"}, "--threads"},
      {build + QStringList{"--threads", "many"}, "--threads"},
      {build + QStringList{"--transparent", "0x1234"}, "--transparent"},
      {build + QStringList{"--raw"}, "--raw"},
      {{"info", "--raw", one}, "--raw"},
      {{"split", "--json", one, "-o", dir.filePath("s")}, "--json"},
      {build + QStringList{"--fps", "0"}, "--fps"},
      {build + QStringList{"--fps", "30", "--delay", "40"}, "--fps"},
      {build + QStringList{"--palette", "median"}, "--palette"},
      {{"split", "--best", one, "-o", dir.filePath("s")}, "--best"},
      {{"build", "--quality", "101", "-o", dir.filePath("x.webp"), frames.first()}, "--quality"},
      {{"build", "--quality", "high", "-o", dir.filePath("x.mp4"), frames.first()}, "--quality"},
      {build + QStringList{"--quality", "50"}, "--quality"},  // not for GIF
      {{"build", "--quality", "50", "-o", dir.filePath("x.apng"), frames.first()}, "--quality"},
      {{"build", "--lossless", "-o", dir.filePath("x.mp4"), frames.first()}, "--lossless"},
      {{"info", "--quality", "5", one}, "--quality"},
      {{"build", "--best", "-o", dir.filePath("x.webp"), frames.first()}, "--best"},
      {build + QStringList{"--best", "--quality", "101"}, "--quality"},
      {build + QStringList{"--max-size", "2MB"}, "--max-size is for .gif outputs with --best"},
      {build + QStringList{"--best", "--max-size", "0"}, "--max-size"},
      {build + QStringList{"--best", "--max-size", "2GB"}, "--max-size"},
      {build + QStringList{"--best", "--max-size", "-5K"}, "--max-size"},
      {build + QStringList{"--best", "--max-size", "1.5MB"}, "--max-size"},
      {{"split", "--max-size", "2MB", one, "-o", dir.filePath("s")}, "--max-size"},
      {build + QStringList{"--delay", "999999999999"}, "--delay needs a whole number of milliseconds up to 2147483647"},
      {build + QStringList{"--delay", "2147483648"}, "--delay"},
      {build + QStringList{"--fps", "51"}, "--fps needs frames per second from 1 to 50"},
      {{"record", "--region", "8x8+0+0", "--fps", "61", "-o", dir.filePath("r")}, "--fps needs frames per second from 1 to 60"},
      {build + QStringList{"--loops", "65536"}, "--loops"},
      {build + QStringList{"--loops", "3", "--no-loop"}, "--loops"},
      {{"build", "-o", dir.path() + "/", frames.first()}, "-o needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.exit, 64) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.option)) << r.err.toStdString();
    // Refused values never lead to x.gif being written.
    EXPECT_FALSE(QFile::exists(x));
  }
}

TEST_F(CliTest, FrameNamesAfterDoubleDashMayStartWithADash) {
  ASSERT_TRUE(QFile::copy(frames.first(), dir.filePath("-dash.bmp")));
  // Running inside the folder lets the frame be named without a path, so its name starts with the
  // dash.
  workDir = dir.path();
  const CliRun plain = cli({"build", "-o", "a.gif", "-dash.bmp"});
  EXPECT_EQ(plain.exit, 64);
  EXPECT_TRUE(plain.err.contains("unknown option -dash.bmp")) << plain.err.toStdString();
  const CliRun named = cli({"build", "-o", "a.gif", "--", "-dash.bmp", "--help"});
  // After "--", "--help" is read as a frame name; that file is missing, so the build exits 1 and
  // names it.
  EXPECT_EQ(named.exit, 1) << named.err.toStdString();  // --help is a frame name here, and missing
  EXPECT_TRUE(named.err.contains("--help")) << named.err.toStdString();
  const CliRun built = cli({"build", "-o", "a.gif", "--", "-dash.bmp"});
  ASSERT_EQ(built.exit, 0) << built.err.toStdString();
  EXPECT_EQ(info(dir.filePath("a.gif"))["frames"].toArray().size(), 1);
}

TEST_F(CliTest, AFrameThatDoesNotDecodeIsNamedInTheError) {
  QFile broken(dir.filePath("broken.bmp"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("BM this is no bitmap");
  broken.close();
  const CliRun r = cli({"build", "-o", dir.filePath("x.gif"), frames.first(), broken.fileName(), frames.last()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.contains("error: " + broken.fileName() + ": ")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("x.gif")));
}

// The readers word some problems in German for the window; a shell gets them in English.
TEST_F(CliTest, ReadersProblemsReachTheShellInEnglish) {
  // Locale C keeps the message language independent of the machine running the tests.
  locale = QStringLiteral("C");
  const auto write = [this](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  const QString damaged = write("damaged.bmp", "BM this is no bitmap");
  QByteArray huge("BM", 2);  // a 60000 x 60000 BMP in 58 bytes
  huge += QByteArray::fromHex("3a00000000000000360000002800000060ea000060ea00000100180000000000"
                              "04000000" "00000000000000000000000000000000" "00000000");
  const QString oversized = write("oversized.bmp", huge);
  // A GIF claiming one 65535 x 65535 frame with no data.
  const QString vast = write("vast.gif", QByteArray::fromHex("474946383961ffffffff000000"
                                                             "2c00000000ffffffff00"
                                                             "0200" "3b"));
  struct Case {
    QStringList args;
    int exit;
    const char* english;
    const char* german;
  };
  // Each case requires the English text and forbids the German word the window would show.
  const Case cases[] = {
      {{"build", "-o", dir.filePath("x.gif"), damaged}, 1, "Invalid bitmap: file too short", "ung\u00fcltig"},
      {{"build", "-o", dir.filePath("x.gif"), oversized}, 1, "Invalid bitmap: too large (60000 x 60000 pixels)",
       "ung\u00fcltig"},
      {{"info", vast}, 2, "Image too large", "zu gro\u00df"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.english))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QString::fromUtf8(c.german))) << r.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("x.gif")));
}

TEST_F(CliTest, DamagedInputsAreNamedInAWarningAndExit3) {
  const QString gif = dir.filePath("whole.gif");
  ASSERT_EQ(cli(QStringList{"build", "-o", gif} + frames).exit, 0);
  QFile whole(gif);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QFile cut(dir.filePath("cut.gif"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // Cutting the end leaves the first frames readable and the last one short.
  cut.write(whole.readAll().chopped(6));  // into the last frame's data
  cut.close();
  struct Case {
    QStringList args;
    QString file;
  };
  std::vector<Case> cases = {
      {{"info", cut.fileName()}, cut.fileName()},
      {{"info", "--json", cut.fileName()}, cut.fileName()},
      {{"split", cut.fileName(), "-o", dir.filePath("parts")}, cut.fileName()},
  };
  // The damaged-JPEG case runs only when ffmpeg can make the picture.
  if (ToolPresent("ffmpeg")) {
    const QString jpeg = dir.filePath("photo.jpg");
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24 -frames:v 1 " +
                           shellQuote(jpeg).toStdString()).c_str()),
              0);
    QFile j(jpeg);
    ASSERT_TRUE(j.open(QIODevice::ReadWrite));
    // Halving the JPEG keeps its header but cuts its data.
    ASSERT_TRUE(j.resize(j.size() / 2));
    cases.push_back({{"build", "-o", dir.filePath("from-cut.gif"), frames.first(), jpeg}, jpeg});
  } else {
    std::cout << "ffmpeg is not installed: no damaged JPEG case\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    // A damaged input still gives a result; exit 3 and a warning naming the file tell the script.
    EXPECT_EQ(r.exit, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: " + c.file + " is damaged")) << r.err.toStdString();
    if (c.args.contains("--json")) {
      // The JSON still lists all three frames, so the damage is reported without losing output.
      EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["frames"].toArray().size(), 3);
    }
  }
  // Split still wrote the last frame and the template.
  EXPECT_TRUE(QFile::exists(dir.filePath("parts/img2.bmp")));
  EXPECT_TRUE(QFile::exists(dir.filePath("parts/template.csv")));
}

TEST_F(CliTest, InfoReportsTheStoredScreenAndTheGrownCanvasApart) {
  const QString gif = dir.filePath("grown.gif");
  ASSERT_EQ(cli(QStringList{"build", "-o", gif} + frames).exit, 0);
  QFile f(gif);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // In a GIF, after the 6-byte signature, the logical screen width and height follow as
  // little-endian 16-bit values; 0x14 is 20 and 0x0A is 10.
  ASSERT_TRUE(f.seek(6));
  f.write(QByteArray("\x14\x00\x0A\x00", 4));  // the logical screen says 20 x 10
  f.close();
  const QJsonObject o = info(gif);
  EXPECT_EQ(o["screen_width"].toInt(), 20);
  EXPECT_EQ(o["screen_height"].toInt(), 10);
  // The canvas keeps the 48x40 the frames need, apart from the stored screen.
  EXPECT_EQ(o["canvas_width"].toInt(), 48);
  EXPECT_EQ(o["canvas_height"].toInt(), 40);
  const CliRun text = cli({"info", gif});
  EXPECT_EQ(text.exit, 0);
  EXPECT_TRUE(text.out.contains("Screen:  20 x 10\nCanvas:  48 x 40")) << text.out.toStdString();
}

TEST_F(CliTest, HelpAndVersion) {
  const CliRun help = cli({"--help"});
  EXPECT_EQ(help.exit, 0);
  for (const char* word : {"build", "split", "info", "extract", "--max", "--json", "--template", "--no-optimize", "--raw",
                           "3 done, but an input"})
    EXPECT_TRUE(help.out.contains(word)) << word;
  const CliRun version = cli({"--version"});
  EXPECT_EQ(version.exit, 0);
  // Exactly four dot-separated numbers, then a newline and nothing more.
  EXPECT_TRUE(QRegularExpression("^framora-cli \\d+\\.\\d+\\.\\d+\\.\\d+\\n$").match(version.out).hasMatch())
      << version.out.toStdString();
}

// Delays the build cannot keep: one line per kind with the frames it concerns. A template's
// delay that is no number gets the build's replacement, a warning and exit 3, and so does a
// row without a file name that ends the list early.
TEST_F(CliTest, TemplateProblemsAreWarningsWithExit3) {
  // The trailing slash matches the folder line that split and extract write.
  const QString folder = dir.path() + '/', gif = dir.filePath("t.gif");
  struct Case {
    QString rows;
    QString warning;
    int frames;
  };
  // "abc", an empty field, "20.5", "1e3" and a value past the int range are all invalid. A row
  // without a name ends the list at row 3, so only 2 frames are built.
  const std::vector<Case> cases = {
      {"frame 0.bmp;abc;0\r\nframe 1.bmp;;0\r\nframe 2.bmp;20.5;0", "Invalid frame delay! (frames 1, 2, 3; 5000 ms used)", 3},
      {"frame 0.bmp;1e3;0\r\nframe 1.bmp;100;0", "Invalid frame delay! (frame 1; 5000 ms used)", 2},
      {"frame 0.bmp;2147483648;0\r\nframe 1.bmp;100;0", "Invalid frame delay! (frame 1; 5000 ms used)", 2},
      {"frame 0.bmp;100;0\r\nframe 1.bmp;100;0\r\n;100;0\r\nframe 2.bmp;100;0", "row 3 of the template", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.toStdString());
    QFile t(dir.filePath("t.csv"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write((folder + "\r\n" + c.rows + "\r\n48;40;3\r\n").toUtf8());
    t.close();
    // The default writer and --best must report the same warning.
    for (const QString& writer : {QString(), QStringLiteral("--best")}) {
      QStringList args = {"build", "--template", t.fileName(), "-o", gif};
      if (!writer.isEmpty()) args << writer;
      const CliRun r = cli(args);
      EXPECT_EQ(r.exit, 3) << r.err.toStdString();
      EXPECT_EQ(r.err.count(c.warning), 1) << r.err.toStdString();
      // These problems must stay warnings, never errors.
      EXPECT_FALSE(r.err.contains("error")) << r.err.toStdString();
      const QJsonArray f = info(gif)["frames"].toArray();
      ASSERT_EQ(f.size(), c.frames);
      // The 5000 ms replacement shows as 500 in hundredths.
      if (c.warning.startsWith("Invalid")) EXPECT_EQ(f[0].toObject()["delay"].toInt(), 500);
    }
  }
}

// Sizes a GIF's header cannot hold, or a true-colour canvas no memory holds, are refused
// before anything is allocated; a size smaller than the frames does not crop them.
TEST_F(CliTest, SizesAreCheckedOnceForEveryWriter) {
  const QString folder = dir.path() + '/', gif = dir.filePath("s.gif");
  // Writes a two-frame template whose size line is the given string; the file is named after it,
  // such as "65536;40;2.csv".
  const auto templ = [&](const QString& size) {
    QFile t(dir.filePath(size + ".csv"));
    EXPECT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write((folder + "\r\nframe 0.bmp;100;0\r\nframe 1.bmp;100;0\r\n" + size + "\r\n").toUtf8());
    return t.fileName();
  };
  struct Case {
    QStringList args;
    QString message;
  };
  // A GIF header holds 16-bit sizes, so 65536 is refused; 65535 x 65535 fits the header but is
  // refused as too large for --best and for WebP.
  const std::vector<Case> refused = {
      {{"--template", templ("65536;40;2")}, "at most 65535, not 65536 x 40"},
      {{"--best", "--template", templ("65536;40;2")}, "at most 65535, not 65536 x 40"},
      {{"--best", "--template", templ("65535;65535;2")}, "65535 x 65535 pixels is too large"},
      {{"--best", "--size", "65535x65535", frames.first()}, "65535 x 65535 pixels is too large"},
      {{"--size", "65535x65535", frames.first(), "-o", dir.filePath("s.webp")}, "65535 x 65535 pixels is too large"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QFile::remove(gif);
    const CliRun r = cli(QStringList{"build", "-o", gif} + c.args);
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    // Refusal happens before any output is written.
    EXPECT_FALSE(QFile::exists(gif));
    EXPECT_FALSE(QFile::exists(dir.filePath("s.webp")));
  }
  for (const QStringList& writer : {QStringList{}, QStringList{"--best"}}) {
    ASSERT_EQ(cli(QStringList{"build", "--template", templ("10;10;2"), "-o", gif} + writer).exit, 0);
    const QJsonObject o = info(gif);
    EXPECT_EQ(o["screen_width"].toInt(), 48);  // the larger frame's
    EXPECT_EQ(o["screen_height"].toInt(), 20);
  }
}

TEST_F(CliTest, BestTellsTheFramesItWrote) {
  // Three identical frames and one different one come out as 2 frames, and stderr says so.
  const CliRun r = cli({"build", "--best", "-o", dir.filePath("b.gif"), frames[0], frames[0], frames[0], frames[1]});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(", 2 frames)")) << r.err.toStdString();
  EXPECT_EQ(info(dir.filePath("b.gif"))["frames"].toArray().size(), 2);
}

// --best --quality: 100 is the lossless default; --max-size finds a quality that fits, and refuses
// with nothing written when even quality 0 does not. Noisy pictures, and one fading slowly (its
// frames nearly still, encoded in order against what the frames before show).
TEST_F(CliTest, BestQualityAndMaximumSize) {
  const auto pictures = [&](bool fading) {
    QStringList files;
    std::uint32_t seed = 1;
    for (int i = 0; i < 4; ++i) {
      // Fading pictures restart the same noise each time, so frames differ only by the
      // brightening.
      if (fading) seed = 1;
      Bitmap b = Picture24(80, 60, fading ? 0 : i);
      for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < 3 * b.width(); ++x) {
          // seed >> 28 takes the top 4 bits, 0 to 15, so the noise added after subtracting 8 runs
          // from -8 to 7.
          seed = seed * 1103515245u + 12345u;
          // Fading brightens each picture by 3 per step, up to 9 for i = 3.
          const int light = fading ? 3 * i : 0;
          b.row(y)[x] = static_cast<std::uint8_t>(std::clamp(int(b.row(y)[x]) + int(seed >> 28) - 8 + light, 0, 255));
        }
      files << dir.filePath(QStringLiteral("%1%2.bmp").arg(fading ? "fading" : "noisy").arg(i));
      SaveBmpFile(b, QFile::encodeName(files.last()).toStdString());
    }
    return files;
  };
  // Returns the run and the file's bytes, which are empty when nothing was written.
  const auto build = [&](const QString& name, const QStringList& options, const QStringList& files) {
    const QString gif = dir.filePath(name);
    const CliRun r = cli(QStringList{"build", "--best", "-o", gif} + options + files);
    QFile f(gif);
    return std::pair(r, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
  };
  for (const bool fading : {false, true}) {
    SCOPED_TRACE(fading ? "fading" : "noisy");
    const QStringList files = pictures(fading);
    const QByteArray lossless = build("default.gif", {}, files).second;
    ASSERT_FALSE(lossless.isEmpty());
    // --quality 100 must give exactly the default's bytes.
    EXPECT_EQ(build("q100.gif", {"--quality", "100"}, files).second, lossless);
    const QByteArray low = build("q20.gif", {"--quality", "20"}, files).second;
    ASSERT_FALSE(low.isEmpty());
    EXPECT_LT(low.size(), lossless.size());

    // A limit halfway between quality 20 and lossless forces a search for a quality between them.
    const qsizetype limit = (low.size() + lossless.size()) / 2;
    const auto [fits, fitted] = build("fits.gif", {"--max-size", QString::number(limit)}, files);
    EXPECT_EQ(fits.exit, 0) << fits.err.toStdString();
    EXPECT_LE(fitted.size(), limit);
    EXPECT_GT(fitted.size(), low.size()) << "a higher quality than 20 fits";
    // Lossless output already fits in 1000K, so the limit must not change it.
    EXPECT_EQ(build("k.gif", {"--max-size", "1000K"}, files).second, lossless) << "what fits at 100 stays lossless";
  }

  // 300 bytes is too small even at quality 0, so nothing may be written.
  const auto [refused, nothing] = build("small.gif", {"--max-size", "300"}, pictures(false));
  EXPECT_EQ(refused.exit, 1);
  EXPECT_TRUE(refused.err.contains("does not fit in 300 bytes")) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains("Scale the frames to about")) << refused.err.toStdString();
  EXPECT_TRUE(nothing.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("small.gif")));
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
  const QString gif = dir.filePath("o.gif");
  ASSERT_EQ(cli({"build", "-o", gif, frames.first()}).exit, 0);
  const QString self = shellQuote(QStringLiteral(FRAMORA_CLI));
  for (const QString& args : {"info " + shellQuote(gif), "info --json " + shellQuote(gif), QStringLiteral("--help")}) {
    SCOPED_TRACE(args.toStdString());
    // Writing to /dev/full fails, so the output cannot be written and the tool must exit 1.
    const CliRun r = RunShell("sh -c " + shellQuote(self + ' ' + args + " >/dev/full"), dir.path());
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot write the output")) << r.err.toStdString();
  }
}

// A play count beyond what an int holds is a count, not a still picture.
TEST_F(CliTest, InfoReadsLargeApngPlayCounts) {
  // 0x80000000 is just past the largest int and 0xFFFFFFFF is the largest 32-bit count.
  for (const quint32 plays : {0x80000000u, 0xFFFFFFFFu}) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto be32 = [](quint32 v) {
      const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
      return QByteArray(b, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
      png += be32(quint32(data.size())) + type + data + QByteArray(4, '\0');  // the CRC is not read
    };
    // A 4x4 picture, 8 bits per channel, colour type 6 (RGBA).
    chunk("IHDR", be32(4) + be32(4) + QByteArray("\x08\x06\0\0\0", 5));
    // One frame and the play count under test.
    chunk("acTL", be32(1) + be32(plays));
    // Sequence 0, a 4x4 frame at 0,0, then the delay and the disposal and blend bytes.
    chunk("fcTL", be32(0) + be32(4) + be32(4) + be32(0) + be32(0) + QByteArray("\0\x05\0\x64\0\0", 6));
    chunk("IEND", {});
    QFile f(dir.filePath("p.apng"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(png);
    f.close();
    const QJsonObject o = info(f.fileName());
    EXPECT_EQ(o["format"].toString(), "APNG");
    // toInteger() reads the count as 64 bits, so neither value wraps to a negative number.
    EXPECT_EQ(o["loop"].toInteger(), qint64(plays));
    EXPECT_TRUE(cli({"info", f.fileName()}).out.contains(QStringLiteral("plays %1 times").arg(plays)));
  }
}

// ---- split of optimised GIFs -------------------------------------------------------------------

class CliOptimisedSplitTest : public CliTest, public ::testing::WithParamInterface<OptimisedGif> {};

// A GIF of the best writer is optimised (changed rectangles, transparency): split gives the
// frames as seen, and building them again shows the same.
TEST_F(CliTest, BestGifSplitsIntoTheFramesAsSeen) {
  QStringList pictures;
  Bitmap page = Picture24(40, 30, 0);
  for (int i = 0; i < 4; ++i) {
    for (int y = 4 * i; y < 4 * i + 3; ++y)
      for (int x = 5; x < 20 + 4 * i; ++x) std::fill_n(page.row(y) + 3 * x, 3, std::uint8_t(20 * i));
    pictures << dir.filePath(QStringLiteral("page%1.bmp").arg(i));
    SaveBmpFile(page, QFile::encodeName(pictures.last()).toStdString());
  }
  const QString gif = dir.filePath("best.gif");
  ASSERT_EQ(cli(QStringList{"build", "--best", "-o", gif} + pictures).exit, 0);
  const DecodedGif original = DecodeWithGiflib(QFile::encodeName(gif).toStdString());
  ASSERT_TRUE(original.ok) << original.error;
  // The test means nothing unless the writer really produced partial or transparent frames.
  ASSERT_TRUE(HasPartialOrTransparentFrames(original));
  const QString parts = dir.filePath("parts");
  ASSERT_EQ(cli({"split", gif, "-o", parts}).exit, 0);
  const QString again = dir.filePath("again.gif");
  ASSERT_EQ(cli({"build", "--template", parts + "/template.csv", "-o", again}).exit, 0);
  const DecodedGif rebuilt = DecodeWithGiflib(QFile::encodeName(again).toStdString());
  ASSERT_TRUE(rebuilt.ok) << rebuilt.error;
  EXPECT_EQ(SeenFrames(rebuilt), SeenFrames(original));
}

TEST_P(CliOptimisedSplitTest, SplitAndRebuildShowTheSameFramesAndRawKeepsTheStoredOnes) {
  const QString gif = dir.filePath(GetParam().name);
  std::string skip;
  const std::string failed = MakeOptimisedGif(GetParam(), gif.toStdString(), skip);
  // A non-empty skip reason means the peer tool could not make this GIF.
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(failed.empty()) << failed;
  const DecodedGif original = DecodeWithGiflib(QFile::encodeName(gif).toStdString());
  ASSERT_TRUE(original.ok) << original.error;
  ASSERT_TRUE(HasPartialOrTransparentFrames(original));

  // Split must create the folder and its parent.
  const QString parts = dir.filePath("parts/new");  // made with its parents
  const CliRun split = cli({"split", gif, "-o", parts});
  ASSERT_EQ(split.exit, 0) << split.err.toStdString();
  // What the template cannot hold (see-through pixels, a loop count) the split says as options.
  QStringList options;
  const QString hint = QStringLiteral("to build the same animation again: build --template ");
  if (const qsizetype at = split.err.indexOf(hint); at >= 0) {
    const QString line = split.err.mid(at + hint.size()).section(u'\n', 0, 0);
    // 13 skips "template.csv" and the space after it, leaving the options the hint lists.
    options = line.mid(line.indexOf("template.csv") + 13).split(u' ', Qt::SkipEmptyParts);
  }
  const QString again = dir.filePath("again.gif");
  const CliRun build = cli(QStringList{"build", "--template", parts + "/template.csv", "-o", again} + options);
  ASSERT_EQ(build.exit, 0) << build.err.toStdString();
  // The loop count passed back as an option must match the original.
  EXPECT_EQ(info(again)["loop"], info(gif)["loop"]);
  const DecodedGif rebuilt = DecodeWithGiflib(QFile::encodeName(again).toStdString());
  ASSERT_TRUE(rebuilt.ok) << rebuilt.error;
  EXPECT_EQ(std::make_pair(rebuilt.width, rebuilt.height), std::make_pair(original.width, original.height));
  const auto before = SeenFrames(original), after = SeenFrames(rebuilt);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i], before[i]) << "frame " << i;
    EXPECT_EQ(rebuilt.frames[i].delay, original.frames[i].delay) << "frame " << i;
  }

  const QString raw = dir.filePath("raw");
  ASSERT_EQ(cli({"split", "--raw", gif, "-o", raw}).exit, 0);
  for (std::size_t i = 0; i < original.frames.size(); ++i) {
    const Bitmap b = LoadBmpFile(QFile::encodeName(raw + QStringLiteral("/img%1.bmp").arg(i)).toStdString());
    // With --raw each file keeps the stored frame's own size.
    EXPECT_EQ(std::make_pair(b.width(), b.height()), std::make_pair(original.frames[i].width, original.frames[i].height));
  }
}

// One test per GIF from OptimisedGifs(), named by OptimisedGifName.
INSTANTIATE_TEST_SUITE_P(PeerTools, CliOptimisedSplitTest, ::testing::ValuesIn(OptimisedGifs()), OptimisedGifName);

// ---- extract ----------------------------------------------------------------------------------

class CliExtractTest : public CliTest {
protected:
  // Set in SetUp: the 10-frame test video and the folder extract writes into.
  QString video, out;

  void SetUp() override {
    // The base SetUp runs first, so the folder is valid before the video is written into it.
    CliTest::SetUp();
    video = makeVideo("clip.avi", 10);
    out = dir.filePath("video frames");
  }

  // MJPEG in AVI at 5 frames a second: 10 frames run 2 s, suggested delay 2000 / 11 -> 200.
  QString makeVideo(const QString& name, int frames) const {
    const QString path = dir.filePath(name);
    // An AVI with the MJPEG codec, the given number of frames, at 5 frames a second.
    WriteTestVideo(QFile::encodeName(path).toStdString(), {"avi", AV_CODEC_ID_MJPEG, frames, 5});
    return path;
  }

  static QStringList lines(const QString& text) {
    QStringList l = text.split(u'\n');
    // The final newline would otherwise leave an empty last element.
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
  }

  QStringList framePaths(int count) const {
    QStringList paths;
    // Two digits from 1: n = 1 gives avframe01.bmp.
    for (int n = 1; n <= count; ++n) paths << out + QStringLiteral("/avframe%1.bmp").arg(n, 2, 10, QChar(u'0'));
    return paths;
  }

  // Sorted by name, so the padded numbers come out in frame order.
  QStringList framesOnDisk() const { return QDir(out).entryList({"avframe*"}, QDir::Files, QDir::Name); }
};

TEST_F(CliExtractTest, PrintsTheSixInfoLinesThenOnePathPerFrameWritten) {
  const CliRun r = cli({"extract", video, "-o", out});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  // Six header lines come first: the file, height 24, width 32, 2 s, 10 images and a 200 ms delay.
  const QStringList expected = QStringList{"AVI File: " + video, "AVI Height px: 24", "AVI Width  px: 32",
                                           "Run time  sec: 2", "Images:        10", "Delay ms:      200"} +
                               framePaths(10);
  EXPECT_EQ(lines(r.out), expected);
  for (const QString& path : framePaths(10)) {
    const Bitmap bmp = LoadBmpFile(QFile::encodeName(path).toStdString());
    EXPECT_EQ(bmp.width(), 32);
    EXPECT_EQ(bmp.height(), 24);
  }
  EXPECT_EQ(framesOnDisk().size(), 10);
  // The summary goes to stderr, keeping stdout to the header and the paths.
  EXPECT_TRUE(r.err.contains("Frames saved")) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("warning")) << r.err.toStdString();
}

TEST_F(CliExtractTest, MaxCapsTheFramesWithAWarning) {
  struct Case {
    int videoFrames;
    QStringList options;
    int written;
    QString warning;  // empty: none expected
  };
  const std::vector<Case> cases = {
      {10, {"--max", "3"}, 3, "The video contains more than 3 frames; the first 3 are extracted (--max)."},
      {10, {"--max", "10"}, 10, {}},
      // Without --max the window's own limit and text.
      {501, {}, 500, "AVI contains more than 500 frames. 500 frames can be used for gif animation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString() + " of " + std::to_string(c.videoFrames));
    QDir(out).removeRecursively();
    // The 10-frame case reuses the fixture's video; the 501-frame case makes its own.
    const QString v = c.videoFrames == 10 ? video : makeVideo("long.avi", c.videoFrames);
    const CliRun r = cli(QStringList{"extract", v, "-o", out} + c.options);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList l = lines(r.out);
    // Six header lines plus one path for each frame written.
    ASSERT_EQ(l.size(), 6 + c.written);
    // The header counts every frame of the video, not just those kept.
    EXPECT_EQ(l[4], "Images:        " + QString::number(c.videoFrames));  // the count before the cap
    EXPECT_EQ(l.mid(6), framePaths(c.written));
    EXPECT_EQ(framesOnDisk().size(), c.written);
    if (c.warning.isEmpty()) EXPECT_FALSE(r.err.contains("warning")) << r.err.toStdString();
    else EXPECT_TRUE(r.err.contains("warning: " + c.warning)) << r.err.toStdString();
  }
}

TEST_F(CliExtractTest, TemplateBuildsAGifOfTheExtractedFrames) {
  const QString csv = dir.filePath("clip.csv");
  const CliRun r = cli({"extract", video, "-o", out, "--max", "4", "--template", csv});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  QFile t(csv);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  // Rows carry the 200 ms delay and disposal 0, and the size line reads 32;24;4 for the four
  // frames kept by --max.
  EXPECT_EQ(QString::fromUtf8(t.readAll()), out +
                                                "/\r\navframe01.bmp;200;0\r\navframe02.bmp;200;0\r\n"
                                                "avframe03.bmp;200;0\r\navframe04.bmp;200;0\r\n32;24;4\r\n");

  const QString gif = dir.filePath("clip.gif");
  const CliRun build = cli({"build", "--template", csv, "-o", gif});
  ASSERT_EQ(build.exit, 0) << build.err.toStdString();
  const DecodedGif decoded = DecodeWithGiflib(QFile::encodeName(gif).toStdString());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.width, 32);
  EXPECT_EQ(decoded.height, 24);
  ASSERT_EQ(decoded.frames.size(), 4u);
  for (const DecodedFrame& f : decoded.frames) {
    // 200 ms is stored as 20 hundredths.
    EXPECT_EQ(f.delay, 20);
    EXPECT_EQ(f.disposal, 0);
  }
}

TEST_F(CliExtractTest, ErrorsGiveAMessageAndAnExitCode) {
  auto writeFile = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  QByteArray garbage;
  // 4096 bytes that form no AVI.
  for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 7919) % 251));
  const QString damaged = writeFile("damaged.avi", garbage);
  QFile whole(makeVideo("forty.avi", 40));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  // The first half of a 40-frame video: it opens, but breaks partway through.
  const QString truncated = writeFile("truncated.avi", whole.readAll().left(whole.size() / 2));
  const QString sound = dir.filePath("sound.avi");
  WriteAudioOnlyAvi(QFile::encodeName(sound).toStdString());
  struct Case {
    QStringList args;
    int exit;
    QString message;
  };
  const std::vector<Case> cases = {
      {{"extract", damaged, "-o", out}, 2, "Could not open AVI file! (" + damaged + ")"},
      {{"extract", dir.filePath("missing.avi"), "-o", out}, 2, "missing.avi"},
      {{"extract", sound, "-o", out}, 2, "Creating AVI stream failed!"},
      {{"extract", video}, 64, "extract needs -o DIR"},
      {{"extract", "-o", out}, 64, "extract needs one video file"},
      {{"extract", video, "-o", out, "--max", "0"}, 64, "--max needs a number of frames from 1 to 500"},
      {{"extract", video, "-o", out, "--max", "501"}, 64, "--max"},
      {{"extract", video, "-o", out, "--max", "many"}, 64, "--max"},
      {{"extract", video, "-o", out, "--max"}, 64, "--max needs a value"},
      {{"extract", video, "-o", out, "--template", dir.filePath("no/such/t.csv")}, 1, "no/such/t.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
  }
  // No refused case wrote a frame.
  EXPECT_TRUE(framesOnDisk().isEmpty());

  // Broken halfway: the frames before stay written and listed.
  const CliRun cut = cli({"extract", truncated, "-o", out, "--template", dir.filePath("cut.csv")});
  EXPECT_EQ(cut.exit, 1) << cut.err.toStdString();
  EXPECT_TRUE(cut.err.contains("Error creating frame ")) << cut.err.toStdString();
  // The listed paths are exactly the frames written before the break.
  EXPECT_EQ(lines(cut.out).mid(6), framePaths(int(framesOnDisk().size())));
  EXPECT_FALSE(framesOnDisk().isEmpty());
  // A broken run writes no template.
  EXPECT_FALSE(QFile::exists(dir.filePath("cut.csv")));
  QDir(out).removeRecursively();

  // A frame file that cannot be replaced: the others are written and listed, but the run failed
  // and no template claims a complete set.
  ASSERT_TRUE(QDir().mkpath(out));
  const QString locked = framePaths(2)[1];
  QFile lockedFile(locked);
  ASSERT_TRUE(lockedFile.open(QIODevice::WriteOnly));
  lockedFile.close();
  // An empty read-only file sits at the second frame's name, so only that one cannot be replaced.
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
  const QString csv = dir.filePath("partial.csv");
  const CliRun r = cli({"extract", video, "-o", out, "--template", csv});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.contains("1 of 10 frame files could not be written")) << r.err.toStdString();
  QStringList expected = framePaths(10);
  expected.removeAt(1);
  EXPECT_EQ(lines(r.out).mid(6), expected);
  // The locked file is left empty.
  EXPECT_EQ(QFileInfo(locked).size(), 0);
  EXPECT_FALSE(QFile::exists(csv));
  EXPECT_FALSE(r.err.contains("Frames saved")) << r.err.toStdString();
}

// The README's example: the template goes into the output folder, which does not exist yet.
TEST_F(CliExtractTest, TheTemplateMayGoIntoANewOutputFolder) {
  // Relative paths are resolved from the test folder, where neither frames nor frames/new exist
  // yet.
  workDir = dir.path();
  const CliRun r = cli({"extract", video, "-o", "frames/new", "--max", "2", "--template", "frames/new/clip.csv"});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("frames/new/clip.csv")));
  EXPECT_TRUE(QFile::exists(dir.filePath("frames/new/avframe02.bmp")));
}

} // namespace
} // namespace framora::test
