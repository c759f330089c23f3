#include "codec/PictureDecoders.h"

#include "codec/Error.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace framora {

void CheckPictureSize(std::size_t width, std::size_t height, const Limits& limits) {
  if (width == 0 || height == 0) throw CodecError(ErrorCode::InvalidPictureSize);
  if (!limits.frameFits(width, height)) throw CodecError(ErrorCode::TooLarge);
}

void FinishMask(Bitmap& bmp) {
  bool any = false;
  for (auto m : bmp.mask) if (m) { any = true; break; }
  if (!any) bmp.mask.clear();
  bmp.transparent = any;
}

namespace {
struct PngSource {
  const std::uint8_t* data;
  std::size_t size, pos;
};
struct PngErrors {
  std::string message;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (src->size - src->pos < n) png_error(png, "Premature end of PNG data");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}
void pngError(png_structp png, png_const_charp msg) {
  static_cast<PngErrors*>(png_get_error_ptr(png))->message = msg;
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}
} // namespace

Bitmap DecodePng(const std::uint8_t* data, std::size_t size, const Limits& limits) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) throw CodecError(ErrorCode::InvalidPng);
  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
  if (!png) throw CodecError(ErrorCode::OutOfMemory);
  png_infop info = png_create_info_struct(png);
  PngSource src{data, size, 0};
  // Everything the jump may skip lives outside this frame.
  Bitmap result;
  std::vector<std::uint8_t> rgba;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw CodecError(ErrorCode::InvalidPng, {errors.message});
  }
  png_set_read_fn(png, &src, pngRead);
  png_set_user_limits(png, 65535, 65535);
  // Each chunk's CRC already guards the compressed pixels; zlib's checksum of the inflated ones
  // was a tenth of a large frame's decoding.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || !limits.frameFits(w, h)) {
    errors.message = "image too large";
    png_error(png, "image too large");
  }
  png_set_expand(png);
  // 16-bit channels rounded to the nearest 8-bit value (dropping the low byte darkens them).
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // Without an alpha channel or tRNS chunk every pixel is opaque: rows go straight into the
  // bitmap as RGB. Otherwise RGBA rows are split into colour and mask.
  const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t pixels = static_cast<std::size_t>(w) * h;
  result = Bitmap(static_cast<int>(w), static_cast<int>(h), 24);
  if (!alpha) {
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = result.row(static_cast<int>(y));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  result.mask.resize(pixels);
  const auto split = [&](const std::uint8_t* s, std::size_t first, std::size_t count) {
    std::uint8_t* d = result.data().data() + 3 * first;
    std::uint8_t* m = result.mask.data() + first;
    for (std::size_t i = 0; i < count; ++i, s += 4, d += 3) {
      d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
      m[i] = s[3] < 128;
    }
  };
  if (passes == 1) {
    // One row at a time: no second copy of the picture.
    rgba.resize(static_cast<std::size_t>(w) * 4);
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, rgba.data(), nullptr);
      split(rgba.data(), static_cast<std::size_t>(y) * w, w);
    }
  } else {
    rgba.resize(pixels * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    split(rgba.data(), 0, pixels);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  FinishMask(result);
  return result;
}

} // namespace framora
