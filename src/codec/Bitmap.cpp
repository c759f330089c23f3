/*
 * Builds and checks Bitmap's storage: both constructors validate depth and size, then size the
 * pixel buffer as stride() times height, and pixel() reads one colour back in either storage form.
 */
#include "codec/Bitmap.h"

#include "codec/Error.h"

namespace framora {

namespace {
// Accepts exactly the seven depths the storage knows; any other depth or a negative side throws
// InvalidArgument.
void checkShape(int width, int height, int bitsPerPixel) {
  switch (bitsPerPixel) {
  case 1: case 4: case 8: case 15: case 16: case 24: case 32: break;
  default: throw CodecError(ErrorCode::InvalidArgument, {"unsupported bits per pixel"});
  }
  if (width < 0 || height < 0) throw CodecError(ErrorCode::InvalidArgument, {"negative bitmap size"});
}
} // namespace

Bitmap::Bitmap(int width, int height, int bitsPerPixel) : width_(width), height_(height), bpp_(bitsPerPixel) {
  checkShape(width, height, bitsPerPixel);
  // Rows start zeroed, so a palette picture starts as index 0 everywhere.
  data_.assign(stride() * static_cast<std::size_t>(height), 0);
}

Bitmap::Bitmap(int width, int height, int bitsPerPixel, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), bpp_(bitsPerPixel), data_(std::move(pixels)) {
  checkShape(width, height, bitsPerPixel);
  // Takes the pixels only at the exact normalised size: 3 bytes per pixel for true colour, 1 for
  // palette pictures.
  if (data_.size() != stride() * static_cast<std::size_t>(height))
    throw CodecError(ErrorCode::InvalidArgument, {"pixel data does not fit the bitmap size"});
}

Rgb Bitmap::pixel(int x, int y) const {
  const std::uint8_t* p = row(y);
  if (!isPalette()) return {p[3 * x], p[3 * x + 1], p[3 * x + 2]};
  const std::uint8_t i = p[x];
  return i < palette_.size() ? palette_[i] : Rgb{};
}

} // namespace framora
