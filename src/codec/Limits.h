#pragma once
// How much a reader may take on: hostile headers may claim 65535 x 65535 pixels per frame and
// thousands of frames with hardly any data. The defaults keep every reader's memory bounded
// while a legitimate animation stays far below them; a caller passes smaller ones (the fuzz
// targets, tests) where it wants each input to cost less.
#include <cstddef>

namespace framora {

struct Limits {
  std::size_t maxFramePixels = std::size_t{1} << 26;   // one raster or composed canvas: 64 Mi pixels
  // Pixels that no image data can reach (a frame larger than its data could ever fill) are
  // counted over one read; this is what a header full of empty frames would cost.
  std::size_t maxFillPixels = std::size_t{1} << 26;
  std::size_t maxTotalPixels = std::size_t{1} << 30;   // all frames of one read, data or not
  std::size_t maxCachedPixels = std::size_t{1} << 28;  // decoded frames the preview image keeps
  // A GIF file larger than this holds more than maxTotalPixels could use: LZW spends at most
  // 12 bits per pixel, which leaves half a byte per pixel for tables, blocks and lengths.
  std::size_t maxFileBytes() const { return 2 * maxTotalPixels; }
  bool frameFits(std::size_t width, std::size_t height) const { return width * height <= maxFramePixels; }
};

} // namespace framora
