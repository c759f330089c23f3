#pragma once
// A frame in true colour with alpha, on the animation's canvas: what the encoders that keep
// more than a palette (the best GIF writer, WebP, APNG, video) take.
#include "codec/Bitmap.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace framora {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // R, G, B, A per pixel, rows top to bottom, no padding

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
  std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// The first and the last of `count` 4-byte pixels at which rows a and b differ; {-1, -1} where
// they are the same. Equal stretches are skipped a block at a time.
std::pair<int, int> DifferingSpan(const void* a, const void* b, int count);

// The picture placed at the canvas's top-left corner, as the GIF build places frames: what lies
// beyond the canvas is cut off, canvas the picture does not cover is transparent (alpha 0).
// Pixels transparent in the picture (its mask, or its transparent colour) and, with a key,
// every pixel of exactly that colour get alpha 0; all others alpha 255.
RgbaImage PlaceOnCanvas(const Bitmap& picture, int canvasWidth, int canvasHeight,
                        std::optional<Rgb> transparentKey = std::nullopt);

} // namespace framora
