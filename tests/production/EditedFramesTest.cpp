// The preview's edited frames are the build's: the same frames, delays and pixels as the GIF the
// build writes with the same edits, read back by giflib.
#include "production/EditedFrames.h"
#include "production/GifBuilder.h"
#include "production/GifEncoder.h"

#include "ProductionFixture.h"
#include "codec/GifDecode.h"
#include "codec/SeenFrames.h"

#include <QFile>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace framora::test {
namespace {

// Few colours, so the classic reduction keeps every one: frame f's pixel (x, y) is (30x, 40y, 60f).
Bitmap Few(int f) {
  Bitmap b(8, 6, 24);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = std::uint8_t(30 * x);
      p[1] = std::uint8_t(40 * y);
      p[2] = std::uint8_t(60 * f);
    }
  return b;
}

using EditedFramesTest = ProductionTest;

TEST_F(EditedFramesTest, ShowTheFramesDelaysAndPixelsTheBuildWrites) {
  std::vector<FrameRow> rows;
  std::vector<QString> paths, delays;
  const int files[] = {0, 1, 1, 2, 3};
  const char* cells[] = {"200", "300", "300", "x", "40"};
  for (int i = 0; i < 5; ++i) {
    const QString name = writeBmp(QStringLiteral("f%1.bmp").arg(i), Few(files[i]));
    rows.push_back({name, cells[i], "0"});
    paths.push_back(path(name));
    delays.push_back(cells[i]);
  }
  FrameListModel model;
  setRows(model, rows);
  const Edits cases[] = {
      {},
      {.trimFirst = 2, .dedupeThreshold = 0, .reverse = true, .speed = 2, .crop = {1, 1, 6, 4}, .rotate = 270},
      {.yoyo = true, .flip = Flip::Horizontal},
  };
  for (const Edits& edits : cases) {
    BuildInputs in;
    in.EditPfad = dir.path();
    in.edits = edits;
    in.transparent = false;
    GifBuilder builder(model, prompter);
    prompter.messages.clear();
    ASSERT_EQ(builder.CreateAnimatedGif(in, [&](const QString&) { return path("out.gif"); }).outcome,
              BuildResult::Outcome::Saved);
    const DecodedGif gif = DecodeWithGiflib(local(path("out.gif")));
    ASSERT_TRUE(gif.ok) << gif.error;
    const EditedFrames preview(paths, delays, 0, 0, edits, ClassicGifEncoder(false).delayRule());
    ASSERT_EQ(preview.count(), int(gif.frames.size()));
    const auto seen = SeenFrames(gif);
    for (int k = 0; k < preview.count(); ++k) {
      SCOPED_TRACE(k);
      // Within the classic limits: 40 ms plays as 100, a cell that is no number as 5 s.
      EXPECT_EQ(gif.frames[std::size_t(k)].delay * 10, preview.frames()[std::size_t(k)].delayMs);
      const RgbaImage shown = preview.picture(k);
      ASSERT_EQ(shown.width, gif.width);
      ASSERT_EQ(shown.height, gif.height);
      for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
          const std::uint8_t* p = shown.at(x, y);
          ASSERT_EQ(seen[std::size_t(k)][std::size_t(y) * std::size_t(shown.width) + std::size_t(x)],
                    0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2])
              << x << "," << y;
        }
    }
  }
}

// A change of another edit keeps the duplicates found before: the files are not read again.
TEST_F(EditedFramesTest, DuplicatesAreNotSoughtAgainForAnotherEdit) {
  std::vector<QString> paths, delays;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(path(writeBmp(QStringLiteral("d%1.bmp").arg(i), Few(i < 2 ? 0 : 1))));
    delays.push_back("100");
  }
  const DelayRule rule = ClassicGifEncoder(false).delayRule();
  const EditedFrames first(paths, delays, 0, 0, {.dedupeThreshold = 0}, rule);
  ASSERT_EQ(first.count(), 2);
  for (const QString& p : paths) QFile::remove(p);
  const EditedFrames faster(paths, delays, 0, 0, {.dedupeThreshold = 0, .speed = 2}, rule, &first);
  EXPECT_EQ(faster.count(), 2);
  EXPECT_EQ(faster.frames()[0].delayMs, 100);
  // Another threshold is a new search, which finds the files gone (all alike, empty): one frame.
  const EditedFrames other(paths, delays, 0, 0, {.dedupeThreshold = 5}, rule, &first);
  EXPECT_EQ(other.count(), 1);
}

} // namespace
} // namespace framora::test
