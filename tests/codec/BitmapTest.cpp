/*
 * Tests Bitmap's palette lookup for indices past the palette, its size check on supplied pixel
 * bytes, and how PlaceOnCanvas copies true-colour pixels onto an RGBA canvas. The canvas may be
 * larger than the picture, which pads it, or smaller, which crops it.
 */
#include "codec/Bitmap.h"
#include "codec/Error.h"
#include "codec/RgbaImage.h"

#include <gtest/gtest.h>

using framora::Bitmap;
using framora::Rgb;

TEST(Bitmap, PixelLooksUpPaletteAndGivesBlackBeyondIt) {
  Bitmap b(2, 1, 8);
  // The palette has one entry, so index 0 (the default byte) finds it and index 5 has no entry.
  b.palette() = {{10, 20, 30}};
  b.row(0)[1] = 5;
  EXPECT_EQ(b.pixel(0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(b.pixel(1, 0), (Rgb{0, 0, 0}));
}

TEST(Bitmap, TakesPixelsOnlyOfItsSize) {
  const Bitmap b(2, 1, 24, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(b.pixel(1, 0), (Rgb{4, 5, 6}));
  // Two 24-bit pixels need exactly 6 bytes, so no bytes, one too few and one too many must all be
  // refused.
  for (const std::size_t bytes : {0, 5, 7})
    EXPECT_THROW(Bitmap(2, 1, 24, std::vector<std::uint8_t>(bytes)), framora::CodecError) << bytes;
}

// Every pixel distinct, widths around the four-pixel steps, canvases smaller and larger than the picture.
TEST(PlaceOnCanvas, TrueColourPixelsKeepTheirPlaceAndAreOpaque) {
  for (const int width : {1, 3, 4, 5, 8, 9, 13})
    for (const auto& [canvasWidth, canvasHeight] : {std::pair{width, 3}, std::pair{width + 3, 4}, std::pair{2, 2}}) {
      Bitmap b(width, 3, 24);
      // Because 7 is odd, 7*i+1 differs for up to 256 consecutive i, so any byte copied to the
      // wrong place changes a compared pixel.
      for (std::size_t i = 0; i < b.data().size(); ++i) b.data()[i] = static_cast<std::uint8_t>(7 * i + 1);
      const framora::RgbaImage out = framora::PlaceOnCanvas(b, canvasWidth, canvasHeight);
      for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x) {
          const std::uint8_t* p = out.at(x, y);
          const bool covered = x < width && y < 3;
          const Rgb want = covered ? b.pixel(x, y) : Rgb{};
          EXPECT_EQ((Rgb{p[0], p[1], p[2]}), want) << width << " at " << x << "," << y;
          EXPECT_EQ(p[3], covered ? 255 : 0) << width << " at " << x << "," << y;
        }
    }
}
