#pragma once
// Preparing a bitmap to become a frame, apart from the image it joins.
#include "codec/Bitmap.h"
#include "codec/ColorReduction.h"
#include "codec/Error.h"
#include "codec/Limits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace framora {

// A bitmap made ready to become a frame: palette and indices, reduced when the bitmap had
// more than 8 bits per pixel, source transparency resolved. PrepareFrame is a pure function
// of its arguments, so frames can be prepared on worker threads and added on the owning
// thread with GIFImage::Add(PreparedFrame); Add(Bitmap) is exactly Add(PrepareFrame(...)).
struct PreparedFrame {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
  std::vector<Rgb> Colors;
  bool Optimized = false;                        // the local map's flag
  std::optional<std::uint8_t> TransparentIndex;  // a graphic control block with this index is made
  std::vector<std::pair<Severity, ErrorCode>> Warnings; // reported when added
};

// BadImageSize for a side beyond 65535, FrameTooLarge for more pixels than the readers take
// (limits.maxFramePixels), both before any reduction.
PreparedFrame PrepareFrame(const Bitmap& bitmap, const ReductionSettings& settings = {}, const Limits& limits = {});

// Throws FrameTooLarge for a frame, FramesTooLarge for all frames of an image together,
// beyond the limits.
void CheckFrameSize(int width, int height, const Limits& limits);
void CheckTotalSize(std::size_t pixels, const Limits& limits);

} // namespace framora
