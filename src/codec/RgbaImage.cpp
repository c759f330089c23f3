/*
 * Compares rows of RGBA pixels and turns a decoded picture into an RGBA frame on a canvas.
 * DifferingSpan narrows two rows to the span where they differ. PlaceOnCanvas copies a picture
 * into the canvas's top-left corner. It takes a lean path, with opaqueRow, for plain true-colour
 * pictures, and a per-pixel path that also works out alpha for palette, masked or keyed ones.
 */
#include "codec/RgbaImage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace framora {

std::pair<int, int> DifferingSpan(const void* a, const void* b, int count) {
  constexpr int kBlock = 16;
  const auto* p = static_cast<const std::uint8_t*>(a);
  const auto* q = static_cast<const std::uint8_t*>(b);
  const auto differs = [&](int i) { return std::memcmp(p + 4 * i, q + 4 * i, 4) != 0; };
  int first = 0;
  while (first + kBlock <= count && std::memcmp(p + 4 * first, q + 4 * first, 4 * kBlock) == 0) first += kBlock;
  while (first < count && !differs(first)) ++first;
  if (first == count) return {-1, -1};
  int last = count - 1;
  // From the back, a block is compared only while it lies wholly after first. Pixel first is known
  // to differ, so the pixel loop below always stops at first or later.
  while (last - kBlock >= first && std::memcmp(p + 4 * (last - kBlock + 1), q + 4 * (last - kBlock + 1), 4 * kBlock) == 0)
    last -= kBlock;
  while (!differs(last)) --last;
  return {first, last};
}

namespace {
// w true-colour pixels as opaque RGBA.
void opaqueRow(const std::uint8_t* src, std::uint8_t* dst, int w) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four pixels from three words: r0g0b0r1 g1b1r2g2 b2r3g3b3.
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    for (; x + 4 <= w; x += 4, src += 12, dst += 16) {
      std::uint32_t in[3];
      std::memcpy(in, src, 12);
      // On a little-endian machine the first word holds r0 g0 b0 r1 from low byte to high. OR-ing
      // 0xFF000000 replaces r1 with alpha 255, so it is stored as r0 g0 b0 255. The shifts gather
      // pixels 1 to 3 across the word boundaries.
      const std::uint32_t px[4] = {in[0] | kOpaque, (in[0] >> 24) | (in[1] << 8) | kOpaque,
                                   (in[1] >> 16) | (in[2] << 16) | kOpaque, (in[2] >> 8) | kOpaque};
      std::memcpy(dst, px, 16);
    }
  }
  // The up to three pixels left over, and every pixel on big-endian machines, are copied one by
  // one.
  for (; x < w; ++x, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
}
} // namespace

RgbaImage PlaceOnCanvas(const Bitmap& picture, int canvasWidth, int canvasHeight, std::optional<Rgb> transparentKey) {
  const int w = std::min(canvasWidth, picture.width()), h = std::min(canvasHeight, picture.height());
  // A transparent picture without a mask marks its transparent pixels by their colour.
  const bool masked = picture.transparent &&
                      picture.mask.size() == static_cast<std::size_t>(picture.width()) * picture.height();
  const bool keyed = picture.transparent && !masked;
  if (!picture.isPalette() && !masked && !keyed && !transparentKey) {  // the common case, kept lean
    // Row after row onto the end of the canvas's storage, which is never cleared first.
    RgbaImage out;
    out.width = canvasWidth;
    out.height = canvasHeight;
    out.pixels.reserve(static_cast<std::size_t>(canvasWidth) * canvasHeight * 4);
    // One row buffer is reused for every row. Its pixels beyond w are never written and stay
    // transparent black. It is zeroed once at y == h, so every row below the picture is fully
    // transparent.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(canvasWidth) * 4, 0);
    for (int y = 0; y < canvasHeight; ++y) {
      if (y < h)
        opaqueRow(picture.row(y), row.data(), w);
      else if (y == h)
        std::fill(row.begin(), row.end(), 0);
      out.pixels.insert(out.pixels.end(), row.begin(), row.end());
    }
    return out;
  }
  // The general path starts from a zeroed canvas, so every pixel outside the w by h corner has
  // alpha 0.
  RgbaImage out(canvasWidth, canvasHeight);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = picture.row(y);
    std::uint8_t* dst = out.at(0, y);
    for (int x = 0; x < w; ++x, dst += 4) {
      Rgb c;
      if (picture.isPalette()) {
        c = picture.pixel(x, y);
      } else {
        c = {src[3 * x], src[3 * x + 1], src[3 * x + 2]};
      }
      // A pixel is clear when the mask marks it, when a maskless transparent picture's colour
      // equals its transparentColor, or when it equals the caller's key.
      const bool clear = (masked && picture.mask[static_cast<std::size_t>(y) * picture.width() + x]) ||
                         (keyed && c == picture.transparentColor) || (transparentKey && c == *transparentKey);
      dst[0] = c.r;
      dst[1] = c.g;
      dst[2] = c.b;
      dst[3] = clear ? 0 : 255;
    }
  }
  return out;
}

} // namespace framora
