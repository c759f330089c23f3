// The build with edits: what every encoder writes, read back by giflib, libwebpdemux and FFmpeg.
#include "production/GifBuilder.h"

#include "OutputDecoders.h"
#include "ProductionFixture.h"
#include "codec/GifDecode.h"
#include "codec/SeenFrames.h"

// Cases name only the edits they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <numeric>

namespace framora::test {
namespace {

// Frame f: pixel (x, y) is (30x, 40y, 60f + 10): few colours, so the classic reduction keeps them.
Bitmap Numbered(int f, int w = 8, int h = 6) {
  // For four 8 x 6 frames every value stays below 256, at most 210 red, 200 green and 190 blue, so
  // the casts never wrap.
  Bitmap b(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = std::uint8_t(30 * x);
      p[1] = std::uint8_t(40 * y);
      p[2] = std::uint8_t(60 * f + 10);
    }
  return b;
}

class EditedBuildTest : public ProductionTest {
protected:
  FrameListModel model;
  GifBuilder builder{model, prompter};
  BuildInputs in;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int f = 0; f < 4; ++f) writeBmp(QStringLiteral("f%1.bmp").arg(f), Numbered(f));
    in.EditPfad = dir.path();
    in.EditWidth = in.EditHeight = QStringLiteral("0");
    builder.threadCount = 2;
  }
  void rows(const std::vector<int>& files, const std::vector<int>& delaysMs) {
    std::vector<FrameRow> r;
    for (std::size_t i = 0; i < files.size(); ++i)
      r.push_back({QStringLiteral("f%1.bmp").arg(files[i]), QString::number(delaysMs[i]), QStringLiteral("0")});
    setRows(model, r);
  }
  BuildResult build(const QString& name) {
    in.outputName = path(name);
    // The name callback returns whatever path the builder proposes, so the save is never
    // cancelled.
    return builder.CreateAnimatedGif(in, [](const QString& proposed) { return proposed; });
  }
  static RgbaImage Expected(int file, const Edits& edits, int frame) {
    // The file's picture is placed on the 8 x 6 canvas, then run through EditPicture with the
    // output frame's index.
    return EditPicture(PlaceOnCanvas(Numbered(file), 8, 6), edits, frame);
  }
};

struct EditCase {
  const char* name;
  Edits edits;
  std::vector<int> files, delaysMs;  // the rows
  int width, height;
  std::vector<int> shownFiles;      // which file each output frame shows
  std::vector<int> hundredths;
  bool exact = true;                // pixels as EditPicture gives them
};

TEST_F(EditedBuildTest, EachEditInTheClassicGif) {
  // In the GIF, 1000, 1000, 3000 and 4000 ms become 100, 100, 300 and 400 hundredths, and short_
  // becomes 10, 10, 30 and 40.
  const std::vector<int> four{0, 1, 2, 3}, delays{1000, 1000, 3000, 4000}, short_{100, 100, 300, 400};
  const std::vector<int> asGiven{100, 100, 300, 400};
  // Trim is one-based and inclusive, so frames 2 to 3 are files 1 and 2. Speed 3 carries the
  // remainder: 100/3 gives 33, then 34, 100 and 133, keeping the total at 300. At 5 fps a frame
  // needs 20 hundredths, so file 1 is dropped and its 10 go to file 0. Dedupe merges equal
  // neighbours and adds their times: 20, 30, 10. In all in order, trim leaves files 1 to 3,
  // reverse gives 3, 2, 1 at 400, 300, 100, and speed 2 halves these; the 6 x 4 crop rotated 270
  // is 4 x 6.
  const EditCase cases[] = {
      {"none", {}, four, delays, 8, 6, {0, 1, 2, 3}, asGiven},
      {"trim", {.trimFirst = 2, .trimLast = 3}, four, delays, 8, 6, {1, 2}, {100, 300}},
      {"reverse", {.reverse = true}, four, delays, 8, 6, {3, 2, 1, 0}, {400, 300, 100, 100}},
      {"yoyo", {.yoyo = true}, four, delays, 8, 6, {0, 1, 2, 3, 2, 1}, {100, 100, 300, 400, 300, 100}},
      {"speed 2", {.speed = 2}, four, delays, 8, 6, {0, 1, 2, 3}, {50, 50, 150, 200}},
      {"speed 3 carried", {.speed = 3}, four, delays, 8, 6, {0, 1, 2, 3}, {33, 34, 100, 133}},
      {"max 5 fps", {.maxFps = 5}, four, short_, 8, 6, {0, 2, 3}, {20, 30, 40}},
      {"dedupe", {.dedupeThreshold = 0}, {0, 0, 1, 1, 1, 2}, {100, 100, 100, 100, 100, 100}, 8, 6, {0, 1, 2},
       {20, 30, 10}},
      {"crop", {.crop = {2, 1, 4, 3}}, four, delays, 4, 3, {0, 1, 2, 3}, asGiven},
      {"rotate 90", {.rotate = 90}, four, delays, 6, 8, {0, 1, 2, 3}, asGiven},
      {"rotate 270, flip v", {.rotate = 270, .flip = Flip::Vertical}, four, delays, 6, 8, {0, 1, 2, 3}, asGiven},
      {"nearest 200%", {.resize = {.percent = 200, .resampler = Resampler::Nearest}}, four, delays, 16, 12, {0, 1, 2, 3},
       asGiven},
      {"lanczos to a width", {.resize = {.width = 4}}, four, delays, 4, 3, {0, 1, 2, 3}, asGiven, false},
      {"caption", {.caption = {.text = QStringLiteral("A"), .size = 5}}, four, delays, 8, 6, {0, 1, 2, 3}, asGiven, false},
      {"all in order", {.trimFirst = 2, .reverse = true, .speed = 2, .crop = {1, 1, 6, 4}, .rotate = 270}, four, delays,
       4, 6, {3, 2, 1}, {200, 150, 50}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    rows(c.files, c.delaysMs);
    in.edits = c.edits;
    // Spaces become dashes, so "speed 2" writes speed-2.gif.
    const QString name = QStringLiteral("%1.gif").arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
    ASSERT_EQ(build(name).outcome, BuildResult::Outcome::Saved);
    const DecodedGif gif = DecodeWithGiflib(local(path(name)));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    ASSERT_EQ(gif.frames.size(), c.shownFiles.size());
    // One ARGB value per pixel and frame, row by row, as the frames are shown.
    const auto seen = SeenFrames(gif);
    for (std::size_t k = 0; k < gif.frames.size(); ++k) {
      EXPECT_EQ(gif.frames[k].delay, c.hundredths[k]) << k;
      // Lanczos resizing and caption text are checked only for size and timing, not pixel by
      // pixel.
      if (!c.exact) continue;
      const RgbaImage want = Expected(c.shownFiles[k], c.edits, int(k));
      ASSERT_EQ(want.width, c.width);
      for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
          const std::uint8_t* p = want.at(x, y);
          // Opaque alpha over the RGB bytes, the form in which SeenFrames' values are compared.
          const std::uint32_t argb = 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
          ASSERT_EQ(seen[k][std::size_t(y) * std::size_t(c.width) + std::size_t(x)], argb) << k << " at " << x << "," << y;
        }
    }
  }
}

// The same frame source for every encoder: count, size and timing as edited.
TEST_F(EditedBuildTest, EveryEncoderGetsTheEdits) {
  rows({0, 1, 2, 3}, {100, 100, 300, 400});
  // Trim leaves files 1 to 3 at 100, 300 and 400 ms, and yoyo adds file 2 again, giving ms. The 6
  // x 4 crop scaled to width 12 is 12 x 8.
  in.edits = {.trimFirst = 2, .yoyo = true, .crop = {0, 0, 6, 4}, .resize = {.width = 12, .resampler = Resampler::Nearest}};
  const std::vector<int> ms{100, 300, 400, 300};
  in.bestGif = BestGifOptions{};
  ASSERT_EQ(build("best.gif").outcome, BuildResult::Outcome::Saved);
  const DecodedGif gif = DecodeWithGiflib(local(path("best.gif")));
  EXPECT_EQ(gif.width, 12);
  EXPECT_EQ(gif.height, 8);
  const auto seen = SeenFrames(gif);
  ASSERT_EQ(seen.size(), 4u);
  // The other formats are built without the best GIF writer.
  in.bestGif.reset();
  for (const char* name : {"x.webp", "x.apng", "x.mp4", "x.webm"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(build(QString::fromLatin1(name)).outcome, BuildResult::Outcome::Saved);
    // WebP is read with libwebpdemux, the other three with FFmpeg.
    const Decoded d = QByteArray(name).endsWith("webp") ? DecodeWebP(local(path(name))) : DecodeWithFFmpeg(local(path(name)));
    EXPECT_EQ(d.width, 12);
    EXPECT_EQ(d.height, 8);
    const bool video = QByteArray(name).endsWith("mp4") || QByteArray(name).endsWith("webm");
    if (video)  // at a constant rate: the edited frames' whole time
      EXPECT_EQ(std::accumulate(d.durationsMs.begin(), d.durationsMs.end(), 0), 1100);
    else
      EXPECT_EQ(d.durationsMs, ms);
  }
}

TEST_F(EditedBuildTest, EditsThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
  rows({0, 1}, {100, 100});
  // A crop reaching past the 8 x 6 frames, a trim up to a third row that two rows lack, and speed
  // 9 are each refused.
  const Edits bad[] = {{.crop = {4, 4, 8, 8}}, {.trimFirst = 1, .trimLast = 3}, {.speed = 9}};
  for (const Edits& e : bad) {
    in.edits = e;
    EXPECT_EQ(build("bad.gif").outcome, BuildResult::Outcome::BadEdits);
    // Refused before saving, so no file by that name appears.
    EXPECT_FALSE(QFile::exists(path("bad.gif")));
  }
}

} // namespace
} // namespace framora::test
