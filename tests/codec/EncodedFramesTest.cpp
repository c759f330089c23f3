// Frame data encoded ahead of writing (on other threads) gives the file SaveToBytes writes by
// itself, and a frame that could not be encoded ahead fails where it fails without it.
#include "codec/GIFImage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace framora;

namespace {

Bitmap Picture8(int w, int h, int colors, int seed) {
  Bitmap b(w, h, 8);
  for (int i = 0; i < colors; ++i)
    b.palette().push_back(Rgb{std::uint8_t(i * 37 + seed), std::uint8_t(i * 11), std::uint8_t(255 - i)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row(y)[x] = std::uint8_t((x * 3 + y * (seed + 1)) % colors);
  return b;
}

// Local maps of different sizes, an interlaced frame, and a copy with one global map.
void Fill(GIFImage& image) {
  image.Add(Picture8(40, 30, 2, 1));
  image.Add(Picture8(33, 17, 200, 2)).SetInterlaced(true);
  GIFGraphicControlExtension::Create(image.Add(Picture8(9, 50, 16, 3))).SetDelay(20);
}

GIFImage::EncodedFrames EncodeOnThreads(const GIFImage& image) {
  GIFImage::EncodedFrames encoded(std::size_t(image.Images().Count()));
  std::vector<std::thread> threads;
  for (int i = 0; i < image.Images().Count(); ++i)
    threads.emplace_back([&, i] { encoded[std::size_t(i)] = image.EncodeFrameData(i); });
  for (auto& t : threads) t.join();
  return encoded;
}

TEST(EncodedFrames, GiveTheBytesOfAnOrdinaryWrite) {
  for (const bool optimized : {false, true}) {
    SCOPED_TRACE(optimized ? "global map" : "local maps");
    GIFImage image;
    Fill(image);
    if (optimized) image.OptimizeColorMap();
    const std::vector<std::uint8_t> plain = image.SaveToBytes();
    EXPECT_EQ(image.SaveToBytes(EncodeOnThreads(image)), plain);
    // Entries left out are encoded by the writer itself.
    GIFImage::EncodedFrames partial = EncodeOnThreads(image);
    partial[1].clear();
    partial.pop_back();
    EXPECT_EQ(image.SaveToBytes(partial), plain);
  }
}

TEST(EncodedFrames, AFrameThatCannotBeEncodedFailsAsInAnOrdinaryWrite) {
  GIFImage image;
  Fill(image);
  image.Images()[2].Data()[5] = 200;  // beyond its 16 colours
  std::vector<std::string> seen;
  image.OnWarning = [&](Severity, const CodecError& message) { seen.push_back(message.what()); };
  EXPECT_THROW(image.EncodeFrameData(2), CodecError);
  EXPECT_TRUE(seen.empty());  // encoding ahead tells nobody
  const GIFImage::EncodedFrames encoded{image.EncodeFrameData(0), image.EncodeFrameData(1), {}};
  EXPECT_THROW(image.SaveToBytes(encoded), CodecError);
  EXPECT_EQ(seen, std::vector<std::string>{"ColorNotInMap"});
}

} // namespace
