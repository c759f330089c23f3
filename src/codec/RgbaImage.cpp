#include "codec/RgbaImage.h"

#include <algorithm>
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
  while (last - kBlock >= first && std::memcmp(p + 4 * (last - kBlock + 1), q + 4 * (last - kBlock + 1), 4 * kBlock) == 0)
    last -= kBlock;
  while (!differs(last)) --last;
  return {first, last};
}

RgbaImage PlaceOnCanvas(const Bitmap& picture, int canvasWidth, int canvasHeight, std::optional<Rgb> transparentKey) {
  RgbaImage out(canvasWidth, canvasHeight);
  const int w = std::min(canvasWidth, picture.width()), h = std::min(canvasHeight, picture.height());
  // A transparent picture without a mask marks its transparent pixels by their colour.
  const bool masked = picture.transparent &&
                      picture.mask.size() == static_cast<std::size_t>(picture.width()) * picture.height();
  const bool keyed = picture.transparent && !masked;
  if (!picture.isPalette() && !masked && !keyed && !transparentKey) {  // the common case, kept lean
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* src = picture.row(y);
      std::uint8_t* dst = out.at(0, y);
      for (int x = 0; x < w; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
      }
    }
    return out;
  }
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
