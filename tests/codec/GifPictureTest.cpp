// The GIF picture of the picture loader on hand-made files: its raster and its English messages.
#include "GifReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace framora;
using namespace framora::test;

TEST(GifPicture, FirstImageAsRaster) {
  GifPicture pic;
  const auto full = animation();
  pic.LoadFromMemory(full.data(), full.size());
  EXPECT_EQ(pic.Width(), 8);
  EXPECT_EQ(pic.Height(), 6);
  Bitmap b = pic.ToBitmap();
  EXPECT_EQ(b.width(), 8);
  EXPECT_EQ(b.data(), ramp(48));
  EXPECT_FALSE(b.transparent);

  const auto part = GifBytes().header(4, 3, 2, 3).image(1, 1, 2, 2, {0, 1, 2, 1}).image(0, 0, 4, 3, ramp(12)).trailer().bytes;
  pic.LoadFromMemory(part.data(), part.size());
  b = pic.ToBitmap();
  ASSERT_EQ(b.width(), 4);
  ASSERT_EQ(b.height(), 3);
  EXPECT_EQ(b.data(), (std::vector<std::uint8_t>{3, 3, 3, 3, 3, 0, 1, 3, 3, 2, 1, 3}))
      << "the image at its offset on the background";
  EXPECT_EQ(b.palette().size(), 4u);
}

TEST(GifPicture, EnglishMessages) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* error;
    const char* warning;
  };
  const Case cases[] = {
      {GifBytes().text("JFIF89a_______").bytes, "BadSignature", nullptr},
      {GifBytes().header(2, 2).raw({0x2C, 0, 0}).bytes, "PrematureEnd", nullptr},
      {GifBytes().header(2, 2).gce(1).raw({0x99}).bytes, "BadData", nullptr},
      {GifBytes().header(2, 2).image(0, 0, 2, 2, ramp(4)).raw({0x99}).bytes, nullptr, "UnknownBlockType"},
      {GifBytes().header(2, 2).image(0, 0, 2, 2, ramp(4)).bytes, nullptr, "BadTrailer"},
  };
  for (const auto& c : cases) {
    GifPicture pic;
    if (c.error) {
      try { pic.LoadFromMemory(c.bytes.data(), c.bytes.size()); ADD_FAILURE(); }
      catch (const CodecError& e) { EXPECT_STREQ(e.what(), c.error); }
    } else {
      pic.LoadFromMemory(c.bytes.data(), c.bytes.size());
      EXPECT_TRUE(contains(pic.Warnings(), c.warning));
    }
  }
}
