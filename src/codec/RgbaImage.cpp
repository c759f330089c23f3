#include "codec/RgbaImage.h"

#include <algorithm>

namespace framora {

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
