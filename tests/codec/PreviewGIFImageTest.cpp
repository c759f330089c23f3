// The preview reader on hand-made files: its properties, errors and damaged data.
#include "GifReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace framora;
using namespace framora::test;

// Loading fires OnChange once, reads all three frames and decodes only frame 0; frame 2 stays
// undecoded until its Bitmap is asked for.
TEST(PreviewGIFImage, PropertiesAfterLoading) {
  PreviewGIFImage img;
  int changes = 0;
  img.OnChange = [&] { ++changes; };
  const auto bytes = animation();
  img.LoadFromMemory(bytes.data(), bytes.size());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(img.Count(), 3);
  EXPECT_EQ(img.FrameIndex(), 0);
  EXPECT_EQ(img.Version(), PreviewGIFImage::gv89a);
  EXPECT_TRUE(img.Looping());
  EXPECT_EQ(img.RepeatCount(), 3);
  EXPECT_TRUE(img.Transparent());
  EXPECT_FALSE(img.Corrupted());
  EXPECT_FALSE(img.Truncated());
  EXPECT_EQ(img.Comments(), std::vector<std::string>{"bye"});
  EXPECT_EQ(img.Frames(0).AnimateInterval(), 100);
  EXPECT_EQ(img.Frames(1).DisposalMethod(), PreviewGIFFrame::dmRestoreBackground);
  EXPECT_EQ(img.Frames(1).Origin(), (Point{2, 1}));
  EXPECT_EQ(img.Frames(2).DisposalMethod(), PreviewGIFFrame::dmRestorePrevious);
  EXPECT_TRUE(img.Frames(0).Decoded());
  EXPECT_FALSE(img.Frames(2).Decoded()) << "decoded on first need";
  EXPECT_EQ(img.Frames(2).Bitmap().data(), ramp(48, 3));
  EXPECT_TRUE(img.Frames(2).Decoded());
  EXPECT_TRUE(img.Frames(2).Interlaced());
}

// Width and Height come from the first frame's 100 x 50, while the screen keeps the header's 200 x
// 200.
TEST(PreviewGIFImage, FirstFrameSizeAndScreenSize) {
  PreviewGIFImage img;
  const auto bytes = GifBytes().header(200, 200).image(0, 0, 100, 50, ramp(5000)).trailer().bytes;
  img.LoadFromMemory(bytes.data(), bytes.size());
  EXPECT_EQ(img.Width(), 100);
  EXPECT_EQ(img.Height(), 50);
  EXPECT_EQ(img.ScreenWidth(), 200);
  EXPECT_EQ(img.ScreenHeight(), 200);
}

TEST(PreviewGIFImage, Errors) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
    // Frames read before the error stay: the unknown extension comes after one whole image, so one
    // frame is left.
    int framesLeft;
  };
  const Case cases[] = {
      {"four-byte prefix", GifBytes().text("abcd").header(2, 2).image(0, 0, 2, 2, ramp(4)).trailer().bytes,
       "UnknownVersion", 0},
      {"unknown version", GifBytes().header(2, 2, 1, 0, "GIF90a").bytes, "UnknownVersion", 0},
      {"lower-case signature", GifBytes().header(2, 2, 1, 0, "gif89a").bytes, "UnknownVersion", 0},
      {"unknown extension", GifBytes().header(2, 2).image(0, 0, 2, 2, ramp(4)).raw({0x21, 0x2A, 0}).bytes,
       "UnknownExtension: 2a", 1},
      {"cut header", GifBytes().text("GIF8").bytes, "PrematureEnd", 0},
      {"cut descriptor", GifBytes().header(2, 2).raw({0x2C, 0, 0}).bytes, "PrematureEnd", 0},
      {"cut comment", GifBytes().header(2, 2).raw({0x21, 0xFE, 9, 'a'}).bytes, "PrematureEnd", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewGIFImage img;
    int changes = 0;
    img.OnChange = [&] { ++changes; };
    try {
      img.LoadFromMemory(c.bytes.data(), c.bytes.size());
      ADD_FAILURE() << "no error";
    } catch (const CodecError& e) {
      // An unknown extension label appears in the message as two lowercase hex digits.
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(img.Count(), c.framesLeft);
    EXPECT_EQ(changes, 0) << "a failed load is not announced";
  }
}

// Damaged image data does not throw; the load finishes and both the frame and the whole image
// report Corrupted.
TEST(PreviewGIFImage, DamagedDataMarksCorrupted) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Each descriptor is written by hand: separator, origin (0, 0), size 2 x 2 and no local palette,
  // then the LZW minimum code size and whatever data follows.
  const Case cases[] = {
      {"code size 11", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 11}).subBlocks({0, 0, 1}).trailer().bytes},
      {"undecodable", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 1, 0x3C, 0}).trailer().bytes},
      {"cut data", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 5, 0x84}).bytes},
      {"too few pixels", GifBytes().header(2, 2).raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2}).subBlocks({0x04}).trailer().bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewGIFImage img;
    ASSERT_NO_THROW(img.LoadFromMemory(c.bytes.data(), c.bytes.size()));
    ASSERT_EQ(img.Count(), 1);
    EXPECT_TRUE(img.Frames(0).Corrupted());
    EXPECT_TRUE(img.Corrupted());
  }
}

TEST(PreviewGIFImage, TransparentColourIsMadeUnique) {
  // Entries 0 and 2 share a colour; index 2 is transparent, so its first byte steps up.
  GifBytes g;
  // Flags 0x81 give a global palette of 4 colours; with 0x80 below, the palette has 2 colours.
  g.text("GIF89a").u16(2).u16(1).raw({0x81, 0, 0});
  g.raw({10, 20, 30, 11, 20, 30, 10, 20, 30, 255, 0, 0});
  g.gce(0, 0, 2).image(0, 0, 2, 1, {0, 2}).trailer();
  PreviewGIFImage img;
  img.LoadFromMemory(g.bytes.data(), g.bytes.size());
  // Entry 2, the transparent one, equals entry 0, so its red steps up from 10; 11 is entry 1, so
  // it lands on 12, while entry 0 keeps its colour.
  EXPECT_EQ(img.Frames(0).TransparentColor(), (Rgb{12, 20, 30})) << "11 is taken too";
  EXPECT_EQ(img.Frames(0).Palette()[0], (Rgb{10, 20, 30}));

  GifBytes top;
  top.text("GIF89a").u16(2).u16(1).raw({0x80, 0, 0});
  top.raw({255, 0, 0, 255, 0, 0});
  top.gce(0, 0, 1).image(0, 0, 2, 1, {0, 1}).trailer();
  img.LoadFromMemory(top.bytes.data(), top.bytes.size());
  // Both entries are (255, 0, 0) and red cannot go above 255, so the step goes down to 254.
  EXPECT_EQ(img.Frames(0).TransparentColor(), (Rgb{254, 0, 0})) << "downwards from 255";

  GifBytes beyond;
  beyond.header(2, 1, 1).gce(0, 0, 7).image(0, 0, 2, 1, {0, 1}).trailer();
  img.LoadFromMemory(beyond.bytes.data(), beyond.bytes.size());
  EXPECT_FALSE(img.Frames(0).TransparentColor()) << "index beyond the palette";
}

TEST(PreviewGIFImage, TimingLoopAndBackground) {
  GifBytes g;
  // Three control blocks stand before one image, and a plain-text block stands before the second.
  g.header(2, 2, 2, 1).loop(65535).gce(5).gce(40, 1).gce(7, 2).image(0, 0, 2, 2, ramp(4))
      .raw({0x21, 0x01, 12, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 0, 0, 1, 'x', 0})  // plain text
      .image(0, 0, 2, 2, ramp(4)).trailer();
  PreviewGIFImage img;
  img.LoadFromMemory(g.bytes.data(), g.bytes.size());
  // 400 is ten times 40, the largest of the three delays 5, 40 and 7, while the disposal is taken
  // from the last block.
  EXPECT_EQ(img.Frames(0).AnimateInterval(), 400) << "the largest delay";
  EXPECT_EQ(img.Frames(0).DisposalMethod(), PreviewGIFFrame::dmRestoreBackground) << "the last block's";
  // The plain-text block comes between the images, so no control block carries over and the second
  // frame has no delay.
  EXPECT_EQ(img.Frames(1).AnimateInterval(), 0);
  // A loop count of 65535 is held to 30000.
  EXPECT_EQ(img.RepeatCount(), 30000);
  ASSERT_TRUE(img.BackgroundColor());
  EXPECT_EQ(*img.BackgroundColor(), (Rgb{37, 11, 6}));

  // Background index 9 lies beyond the header's palette, so there is no background colour; with no
  // loop extension the image does not loop.
  const auto outside = GifBytes().header(2, 2, 1, 9).image(0, 0, 2, 2, ramp(4)).trailer().bytes;
  img.LoadFromMemory(outside.data(), outside.size());
  EXPECT_FALSE(img.BackgroundColor());
  EXPECT_FALSE(img.Looping());

  int changes = 0;
  img.OnChange = [&] { ++changes; };
  // Clear also fires OnChange and leaves no frame selected, so FrameIndex is -1.
  img.Clear();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(img.Count(), 0);
  EXPECT_EQ(img.FrameIndex(), -1);
}
