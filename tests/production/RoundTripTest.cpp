// End to end: pictures of three formats and sizes -> GIF -> giflib; Load GIF -> split ->
// rebuild, and the frames come back the same.
#include "production/GifBuilder.h"
#include "production/GifSplitter.h"

#include "codec/GifDecode.h"
#include "ProductionFixture.h"

#include "framelist/FrameListEditor.h"

#include <QImage>

#include <cmath>

namespace framora::test {
namespace {

// Red rises from 0 to 255 across the image and green from 0 to 255 down it. The seed shifts blue,
// so the three sources differ. w and h must be at least 2, because w - 1 and h - 1 are divisors.
QImage Gradient(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixelColor(x, y, QColor((x * 255) / (w - 1), (y * 255) / (h - 1), (seed * 90 + x + y) % 256));
  return img;
}

// Mean absolute difference per channel between a decoded frame and the source picture.
double MeanError(const DecodedFrame& f, const QImage& source) {
  // The sum runs over all three channels of every pixel, where rgb holds 3 bytes per pixel row by
  // row at the frame's width. For example, a 40×30 frame with a sum of 36000 gives 36000 / 3600 =
  // 10.
  double sum = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const QColor c = source.pixelColor(x, y);
      const std::size_t p = 3 * (std::size_t(y) * std::size_t(f.width) + std::size_t(x));
      sum += std::abs(f.rgb[p] - c.red()) + std::abs(f.rgb[p + 1] - c.green()) + std::abs(f.rgb[p + 2] - c.blue());
    }
  return sum / (3.0 * f.width * f.height);
}

TEST(RoundTrip, ThreeFormatsBuildSplitAndRebuild) {
  QTemporaryDir work, frames;
  ASSERT_TRUE(work.isValid() && frames.isValid());
  struct Source {
    QString name;
    const char* format;
    QImage image;
    double tolerance;  // JPEG is lossy before we ever see it
  };
  // Each picture is smaller than the 64×50 canvas in at least one direction. b.png sets the width
  // and c.jpg the height.
  const std::vector<Source> sources = {{"a.bmp", "BMP", Gradient(40, 30, 0), 12},
                                       {"b.png", "PNG", Gradient(64, 20, 1), 12},
                                       {"c.jpg", "JPEG", Gradient(25, 50, 2), 20}};
  FrameListEditor editor;
  ScriptedPrompter prompter;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Quality 95 keeps the JPEG's loss inside its tolerance of 20.
    ASSERT_TRUE(sources[i].image.save(work.filePath(sources[i].name), sources[i].format, 95));
  }
  // The columns are file, delay in ms and disposal. As the checks below show, 500 ms becomes a GIF
  // delay of 50 hundredths, and the disposals 0, 2 and 1 carry over unchanged.
  editor.model().setRowCount(3);
  editor.model().setRow(0, {"a.bmp", "500", "0"});
  editor.model().setRow(1, {"b.png", "250", "2"});
  editor.model().setRow(2, {"c.jpg", "1000", "1"});

  GifBuilder builder(editor.model(), prompter);
  BuildInputs in;
  in.EditPfad = work.path();
  in.EditWidth = "64";
  in.EditHeight = "50";
  // The callback stands in for the save dialog. It ignores its argument and always returns the
  // same path.
  ASSERT_EQ(builder.CreateAnimatedGif(in, [&](const QString&) { return work.filePath("first.gif"); }).outcome,
            BuildResult::Outcome::Saved);
  // A clean build must not ask or warn the user about anything.
  EXPECT_TRUE(prompter.messages.isEmpty());

  const DecodedGif first = DecodeWithGiflib(local(work.filePath("first.gif")));
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(std::make_pair(first.width, first.height), std::make_pair(64, 50));
  ASSERT_EQ(first.frames.size(), 3u);
  const int delays[] = {50, 25, 100}, disposals[] = {0, 2, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(sources[i].name.toStdString());
    // Each frame keeps its own picture's size, not the canvas size.
    EXPECT_EQ(first.frames[i].width, sources[i].image.width());
    EXPECT_EQ(first.frames[i].height, sources[i].image.height());
    EXPECT_EQ(first.frames[i].delay, delays[i]);
    EXPECT_EQ(first.frames[i].disposal, disposals[i]);
    EXPECT_LT(MeanError(first.frames[i], sources[i].image), sources[i].tolerance);
  }
  // Only the first frame is checked for the loop block, and it must have exactly one.
  EXPECT_EQ(first.frames[0].loopBlocks, 1);

  // Load GIF: the frame files and rows, then build again from them.
  GifSplitter splitter(editor, prompter);
  // This keeps each split frame at its stored size, so the sizes and pixels of the rebuild can be
  // compared with the first GIF.
  splitter.keepStoredFrames = true;  // the frames as stored, not composed on the screen
  ASSERT_EQ(splitter.LoadGif(work.filePath("first.gif"), frames.path(), Language::English).outcome, SplitResult::Outcome::Split);
  // Split frames are numbered img0, img1 and so on, and each row keeps the delay and disposal read
  // from the GIF.
  EXPECT_EQ(editor.model().row(1), (FrameRow{"img1.bmp", "250", "2"}));
  // The rebuild reads the frames from the folder the splitter wrote to.
  in.EditPfad = editor.folderText();
  in.EditWidth = "64";
  in.EditHeight = "50";
  ASSERT_EQ(builder.CreateAnimatedGif(in, [&](const QString&) { return work.filePath("second.gif"); }).outcome,
            BuildResult::Outcome::Saved);

  const DecodedGif second = DecodeWithGiflib(local(work.filePath("second.gif")));
  ASSERT_TRUE(second.ok) << second.error;
  ASSERT_EQ(second.frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(second.frames[i].width, first.frames[i].width);
    EXPECT_EQ(second.frames[i].height, first.frames[i].height);
    EXPECT_EQ(second.frames[i].delay, first.frames[i].delay);
    EXPECT_EQ(second.frames[i].disposal, first.frames[i].disposal);
    // The pixels must match exactly. Building again from already quantized frames must add no
    // further loss.
    EXPECT_EQ(second.frames[i].rgb, first.frames[i].rgb) << "frame " << i;
  }
}

// A PNG with an alpha channel brings its own transparency: the frame still gets one control
// block only, with the row's delay and disposal. The picture's transparent pixels stay
// transparent unless "Transparent" asks for the swatch colour instead.
TEST(RoundTrip, PictureWithAlphaGetsOneControlBlock) {
  QTemporaryDir work;
  // The left half, x from 0 to 9, is opaque red, and the rest keeps alpha 0. At a width of 20,
  // index 15 lies in the transparent half and index 0 in the red half.
  QImage alpha(20, 10, QImage::Format_ARGB32);
  alpha.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) alpha.setPixelColor(x, y, QColor(200, 30, 30));
  ASSERT_TRUE(alpha.save(work.filePath("alpha.png"), "PNG"));
  FrameListModel model;
  model.setRow(0, {"alpha.png", "700", "2"});
  ScriptedPrompter prompter;
  GifBuilder builder(model, prompter);
  BuildInputs in;
  in.EditPfad = work.path();
  in.EditWidth = in.EditHeight = "0";
  // All four combinations of Transparent and Optimize must keep one control block and the row's
  // delay and disposal.
  for (const auto& [transparent, optimize] :
       std::vector<std::pair<bool, bool>>{{false, false}, {false, true}, {true, false}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "transparent " << transparent << " optimize " << optimize);
    in.transparent = transparent;
    in.optimize = optimize;
      ASSERT_EQ(builder.CreateAnimatedGif(in, [&](const QString&) { return work.filePath("a.gif"); }).outcome,
                BuildResult::Outcome::Saved);
    const DecodedGif gif = DecodeWithGiflib(local(work.filePath("a.gif")));
    ASSERT_EQ(gif.frames.size(), 1u);
    const DecodedFrame& f = gif.frames[0];
    EXPECT_EQ(f.controlBlocks, 1);
    // 700 ms becomes 70 hundredths.
    EXPECT_EQ(f.delay, 70);
    EXPECT_EQ(f.disposal, 2);
    if (!transparent) {
      ASSERT_GE(f.transparentIndex, 0);
      EXPECT_EQ(f.indices[15], f.transparentIndex);  // right half: alpha 0
      EXPECT_NE(f.indices[0], f.transparentIndex);
    } else if (!optimize) {
      // This reads the builder's in-memory GIF rather than the file, to check the transparent
      // colour set in the first control block.
      EXPECT_EQ(builder.CurrentGif()->Images()[0].GraphicControlExtension()->TransparentColor(), (Rgb{255, 251, 240}));
    }
  }
}

} // namespace
} // namespace framora::test
