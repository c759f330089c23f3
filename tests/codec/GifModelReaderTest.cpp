// The model reader on hand-made files: what it keeps, its messages and severities.
#include "GifReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace framora;
using namespace framora::test;

// A clean read of animation(): the first frame holds a loop block with count 3 ahead of its
// control block, and the third is interlaced with its own four-colour map. A comment after the
// images becomes a fourth, empty frame.
TEST(GifModelReader, ReadsFramesExtensionsAndPixels) {
  GIFImage image;
  const auto r = readModel(animation(), image);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_TRUE(r.warnings.empty());
  ASSERT_EQ(image.Images().Count(), 4);  // three images and the comment after them
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.Height(), 6);
  EXPECT_EQ(image.GlobalColorMap().Count(), 4);
  EXPECT_FALSE(image.GlobalColorMap().Optimized());

  const GIFFrame& f0 = image.Images().Frames(0);
  ASSERT_EQ(f0.Extensions().Count(), 2);
  const auto* loop = dynamic_cast<const GIFAppExtNSLoop*>(&f0.Extensions()[0]);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Loops(), 3);
  EXPECT_EQ(f0.GraphicControlExtension()->Delay(), 10);
  EXPECT_EQ(f0.Data(), ramp(48));

  const GIFFrame& f1 = image.Images().Frames(1);
  EXPECT_EQ(f1.Left(), 2);
  EXPECT_EQ(f1.Top(), 1);
  EXPECT_EQ(f1.GraphicControlExtension()->Disposal(), 2);
  EXPECT_TRUE(f1.GraphicControlExtension()->Transparent());
  EXPECT_EQ(f1.Data(), ramp(12));

  const GIFFrame& f2 = image.Images().Frames(2);
  EXPECT_TRUE(f2.Interlaced());
  EXPECT_EQ(f2.ColorMap().Count(), 4);
  EXPECT_EQ(f2.Data(), ramp(48, 3)) << "interlaced rows come back in plain order";

  const GIFFrame& last = image.Images().Frames(3);
  EXPECT_TRUE(last.Empty());
  ASSERT_EQ(last.Extensions().Count(), 1);
  EXPECT_EQ(dynamic_cast<const GIFCommentExtension&>(last.Extensions()[0]).Text(), "bye");
}

// Each case expects either an error, which comes back in r.error, or a warning, after which
// reading goes on, along with the frame count afterwards. Errors can still leave frames, such as
// the image before an unknown extension. A stray 0x99 after an image only warns, while after a
// graphic control block it is BadData.
TEST(GifModelReader, MessagesAndSeverities) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;           // nullptr: no error
    const char* warning;         // nullptr: none expected
    int frames;                  // frames in the model afterwards
  };
  const auto px = ramp(4);
  const Case cases[] = {
      {"bad signature", GifBytes().text("JFIF89a_______").bytes, "BadSignature", nullptr, 0},
      {"four-byte prefix", GifBytes().text("abcd").header(2, 2).image(0, 0, 2, 2, px).trailer().bytes, nullptr, nullptr, 1},
      {"lower-case signature", GifBytes().header(2, 2, 1, 0, "gif89a").image(0, 0, 2, 2, px).trailer().bytes, nullptr, nullptr, 1},
      {"short screen descriptor", GifBytes().text("GIF89a").raw({2, 0, 2}).bytes, "PrematureEnd", nullptr, 0},
      {"short colour table", GifBytes().text("GIF89a").u16(2).u16(2).raw({0x81, 0, 0, 1, 2, 3}).bytes,
       "PrematureEnd", nullptr, 0},
      {"unknown extension", GifBytes().header(2, 2).image(0, 0, 2, 2, px).raw({0x21, 0x2A, 0}).trailer().bytes,
       "UnknownExtension: 2a", nullptr, 1},
      {"bad separator", GifBytes().header(2, 2).gce(5).raw({0x99}).bytes, "BadData", nullptr, 1},
      {"short application id", GifBytes().header(2, 2).raw({0x21, 0xFF, 5}).text("ABCDE").raw({0}).bytes,
       "AppBlockSize", nullptr, 0},
      {"short loop sub-block", GifBytes().header(2, 2).raw({0x21, 0xFF, 11}).text("NETSCAPE2.0").raw({2, 1, 0, 0}).bytes,
       "BadData", nullptr, 0},
      {"short descriptor", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0}).bytes, "PrematureEnd", nullptr, 0},
      {"unknown block type", GifBytes().header(2, 2).image(0, 0, 2, 2, px).raw({0x99}).image(0, 0, 2, 2, px).bytes,
       nullptr, "UnknownBlockType", 1},
      {"no trailer", GifBytes().header(2, 2).image(0, 0, 2, 2, px).bytes, nullptr, "BadTrailer", 1},
      {"junk trailer", GifBytes().header(2, 2).image(0, 0, 2, 2, px).raw({0x47}).bytes, nullptr,
       "UnknownBlockType", 1},
      {"short graphic control", GifBytes().header(2, 2).raw({0x21, 0xF9, 2, 0, 5, 0}).image(0, 0, 2, 2, px).trailer().bytes,
       nullptr, "PrematureEnd", 1},
      {"beyond 65535", GifBytes().header(2, 2).image(65535, 0, 2, 2, px).trailer().bytes, nullptr, "BadImageSize", 1},
      {"zero width", GifBytes().header(2, 2).image(0, 0, 0, 2, px).trailer().bytes, nullptr,
       "ImageExceedsScreen", 1},
      {"code size 13", GifBytes().header(2, 2).gce(1).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 13, 1, 0xFF, 0}).trailer().bytes,
       nullptr, "BadData", 1},
      {"missing image data", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0}).bytes, nullptr,
       "PrematureEnd", 1},
      {"undecodable code", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 1, 0x3C, 0}).trailer().bytes,
       nullptr, "BadData", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GIFImage image;
    const auto r = readModel(c.bytes, image);
    if (c.error) {
      ASSERT_TRUE(r.error);
      EXPECT_EQ(*r.error, c.error);
    } else {
      EXPECT_FALSE(r.error) << *r.error;
    }
    if (c.warning) EXPECT_TRUE(contains(r.warnings, c.warning)) << "missing warning " << c.warning;
    else EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_EQ(r.frames, c.frames);
  }
}

// Out-of-range geometry is corrected rather than rejected.
TEST(GifModelReader, CorrectionsOfPositionAndSize) {
  GIFImage image;
  readModel(GifBytes().header(2, 2).image(65535, 0, 2, 2, ramp(4)).trailer().bytes, image);
  // 65535 plus a width of 2 leaves the 16-bit range, so the left edge moves to 65535 - 2.
  EXPECT_EQ(image.Images().Frames(0).Left(), 65533) << "moved back to end at the edge";
  GIFImage zero;
  readModel(GifBytes().header(3, 2).image(0, 0, 0, 2, ramp(6)).trailer().bytes, zero);
  EXPECT_EQ(zero.Images().Frames(0).Width(), 3) << "a zero width takes the screen's";
  GIFImage grow;
  readModel(GifBytes().header(2, 2).image(1, 1, 4, 3, ramp(12)).trailer().bytes, grow);
  // An image at (1,1) of size 4×3 grows the screen to 1+4 by 1+3.
  EXPECT_EQ(grow.Width(), 5);
  EXPECT_EQ(grow.Height(), 4);
}

TEST(GifModelReader, ShortDataKeepsTheTransparentIndex) {
  // The LZW data (clear, 0, then nothing) covers one pixel of four; the rest keep the transparent index.
  GifBytes g;
  g.header(2, 2).gce(0, 0, 3).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2}).subBlocks({0x04}).trailer();
  GIFImage image;
  const auto r = readModel(g.bytes, image);
  ASSERT_EQ(image.Images().Count(), 1);
  EXPECT_EQ(image.Images().Frames(0).Data(), (std::vector<std::uint8_t>{0, 3, 3, 3}));
  EXPECT_TRUE(contains(r.warnings, "PrematureEnd"));
}

// Each GIF is read from offset 3, after "xyz", to check where the reader leaves the stream.
TEST(GifModelReader, StreamPositionAfterSuccessAndError) {
  const std::string lead = "xyz";
  {
    auto bytes = GifBytes().header(2, 2).image(0, 0, 2, 2, ramp(4)).trailer().bytes;
    const auto gifSize = static_cast<std::streamoff>(bytes.size());
    std::istringstream in(lead + std::string(bytes.begin(), bytes.end()) + "tail");
    in.seekg(3);
    GIFImage image;
    image.LoadFromStream(in);
    // The trailing "tail" is left unread.
    EXPECT_EQ(in.tellg(), 3 + gifSize) << "just after the trailer";
  }
  {
    auto bytes = GifBytes().header(2, 2).image(0, 0, 2, 2, ramp(4)).raw({0x21, 0x2A, 0}).bytes;
    std::istringstream in(lead + std::string(bytes.begin(), bytes.end()));
    in.seekg(3);
    GIFImage image;
    EXPECT_THROW(image.LoadFromStream(in), CodecError);
    EXPECT_EQ(in.tellg(), 3) << "back where reading started";
    // On error the stream is rewound to where reading started, but frames read before the error
    // stay in the model.
    EXPECT_EQ(image.Images().Count(), 1) << "what was read before the error stays";
  }
}

// A second load replaces the first rather than appending: 1 frame and width 2 instead of
// animation()'s content.
TEST(GifModelReader, LoadClearsThePreviousContent) {
  GIFImage image;
  readModel(animation(), image);
  readModel(GifBytes().header(2, 2).image(0, 0, 2, 2, ramp(4)).trailer().bytes, image);
  EXPECT_EQ(image.Images().Count(), 1);
  EXPECT_EQ(image.Width(), 2);
}

TEST(GifModelReader, FrameRasterImage) {
  GIFImage image;
  readModel(animation(), image);
  const Bitmap b = FrameToBitmap(image.Images().Frames(1));
  EXPECT_EQ(b.width(), 4);
  EXPECT_EQ(b.height(), 3);
  EXPECT_EQ(b.bitsPerPixel(), 8);
  // A frame without a local map takes the global palette, while frame 2 takes its own.
  EXPECT_EQ(b.palette(), image.GlobalColorMap().Data());
  EXPECT_EQ(b.data(), ramp(12));
  // The raster's transparent flag stays false, even though frame 1's control block is marked
  // transparent above.
  EXPECT_FALSE(b.transparent);
  EXPECT_EQ(FrameToBitmap(image.Images().Frames(2)).palette(), image.Images().Frames(2).ColorMap().Data());
  EXPECT_TRUE(FrameToBitmap(image.Images().Frames(3)).empty()) << "the extension-only frame";

  GIFImage bare;
  // This file has no colour table at all, so rasterising its frame must throw NoColorTable.
  readModel(GifBytes().header(2, 2, 0).image(0, 0, 2, 2, ramp(4)).trailer().bytes, bare);
  try {
    (void)FrameToBitmap(bare.Images().Frames(0));
    ADD_FAILURE();
  } catch (const CodecError& e) {
    EXPECT_STREQ(e.what(), "NoColorTable");
  }
}
