#include "codec/PictureDecoders.h"

#include "codec/ChunkBytes.h"
#include "codec/Error.h"

#include <libdeflate.h>
#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

#if defined(__SSE2__)
// Paeth on whole pixels: each channel in a 16-bit lane, so the three or four channels of a
// pixel are predicted at once (the pixels of a row still follow one another).
template <std::size_t bpp>
void paethPixels(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, const std::uint8_t* __restrict prior,
                 std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const auto load = [&](const std::uint8_t* p) {
    std::uint32_t v;
    if constexpr (bpp == 4)
      std::memcpy(&v, p, 4);
    else  // in registers: a stack copy of three bytes stalls the load that follows
      v = p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero);
  };
  const auto magnitude = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  const auto select = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i a = zero, c = zero;
  for (std::size_t i = 0; i < n; i += bpp) {
    const __m128i b = load(prior + i);
    const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
    const __m128i pa = magnitude(p), pb = magnitude(q), pc = magnitude(_mm_add_epi16(p, q));
    const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
    const __m128i predicted =
        select(_mm_cmpeq_epi16(pa, least), a, select(_mm_cmpeq_epi16(pb, least), b, c));
    a = _mm_and_si128(_mm_add_epi16(load(in + i), predicted), _mm_set1_epi16(0xFF));
    c = b;
    const std::uint32_t v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
    if constexpr (bpp == 4) {
      std::memcpy(out + i, &v, 4);
    } else {
      out[i] = std::uint8_t(v);
      out[i + 1] = std::uint8_t(v >> 8);
      out[i + 2] = std::uint8_t(v >> 16);
    }
  }
}
void paethRow(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* prior, std::size_t n, std::size_t bpp) {
  if (bpp == 3)
    paethPixels<3>(in, out, prior, n);
  else
    paethPixels<4>(in, out, prior, n);
}
#else
void paethRow(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, const std::uint8_t* __restrict prior,
              std::size_t n, std::size_t bpp) {
  for (std::size_t i = 0; i < bpp; ++i) out[i] = std::uint8_t(in[i] + prior[i]);
  for (std::size_t i = bpp; i < n; ++i) {
    const int a = out[i - bpp], b = prior[i], c = prior[i - bpp];
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    out[i] = std::uint8_t(in[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
  }
}
#endif

// Undoes one row's filter. `prior` is the row above as decoded (zeros above the first row).
bool unfilterRow(std::uint8_t type, const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                 const std::uint8_t* __restrict prior, std::size_t n, std::size_t bpp) {
  switch (type) {
  case 0:
    std::memcpy(out, in, n);
    return true;
  case 1:
    std::memcpy(out, in, bpp);
    for (std::size_t i = bpp; i < n; ++i) out[i] = std::uint8_t(in[i] + out[i - bpp]);
    return true;
  case 2: {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i))));
#endif
    for (; i < n; ++i) out[i] = std::uint8_t(in[i] + prior[i]);
    return true;
  }
  case 3:
    for (std::size_t i = 0; i < bpp; ++i) out[i] = std::uint8_t(in[i] + (prior[i] >> 1));
    for (std::size_t i = bpp; i < n; ++i) out[i] = std::uint8_t(in[i] + ((out[i - bpp] + prior[i]) >> 1));
    return true;
  case 4:
    paethRow(in, out, prior, n, bpp);
    return true;
  default:
    return false;
  }
}

// The common PNG, 8-bit RGB or RGBA without interlacing, every chunk sound: inflated by
// libdeflate, at twice zlib's speed. Anything else, damage included, is left to libpng, so
// that what is read and what is refused stays libpng's.
std::optional<Bitmap> decodePlainPng(const std::uint8_t* data, std::size_t size, const Limits& limits) {
  constexpr std::uint32_t kChunkMax = 8000000;  // libpng's own limit for chunks other than IDAT
  std::size_t pos = 8;
  std::uint32_t w = 0, h = 0;
  std::size_t bpp = 0;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> idat;
  bool idatDone = false, ended = false;
  while (!ended) {
    if (size - pos < 12) return std::nullopt;
    const std::uint32_t length = Be32(data + pos);
    const std::uint8_t* type = data + pos + 4;
    if (length > size - pos - 12) return std::nullopt;
    if (!ChunkName(type, true)) return std::nullopt;
    if (libdeflate_crc32(0, type, std::size_t(length) + 4) != Be32(type + 4 + length)) return std::nullopt;
    const std::uint8_t* body = type + 4;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    if (pos == 8) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return std::nullopt;
      w = Be32(body);
      h = Be32(body + 4);
      const std::uint8_t depth = body[8], colorType = body[9];
      if (depth != 8 || (colorType != 2 && colorType != 6) || body[10] || body[11] || body[12]) return std::nullopt;
      if (w == 0 || h == 0 || w > 65535 || h > 65535 || !limits.frameFits(w, h)) return std::nullopt;
      bpp = colorType == 6 ? 4 : 3;
    } else if (isIdat) {
      if (idatDone) return std::nullopt;
      idat.emplace_back(body, length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    } else if (length > kChunkMax || std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "IHDR", 4) == 0 ||
               ((type[0] & 0x20) == 0 && std::memcmp(type, "PLTE", 4) != 0)) {
      return std::nullopt;
    }
    if (!isIdat && !idat.empty()) idatDone = true;
    pos += std::size_t(length) + 12;
  }
  if (idat.empty()) return std::nullopt;

  std::vector<std::uint8_t> joined;
  const std::uint8_t* compressed = idat[0].first;
  std::size_t compressedSize = idat[0].second;
  if (idat.size() > 1) {
    for (const auto& [p, n] : idat) joined.insert(joined.end(), p, p + n);
    compressed = joined.data();
    compressedSize = joined.size();
  }
  const std::size_t rowBytes = std::size_t(w) * bpp;
  // The inflated rows of the last frames read on this thread keep their storage for the next:
  // frames of one size follow each other, and fresh storage costs page faults and clearing.
  constexpr std::size_t kKeptInflated = std::size_t(16) << 20;
  thread_local std::vector<std::uint8_t> kept;
  std::vector<std::uint8_t> own;
  const std::size_t inflatedSize = std::size_t(h) * (rowBytes + 1);
  std::vector<std::uint8_t>& filtered = inflatedSize <= kKeptInflated ? kept : own;
  if (filtered.size() < inflatedSize) filtered.resize(inflatedSize);
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!inflater) throw CodecError(ErrorCode::OutOfMemory);
  std::size_t inflated = 0;
  if (libdeflate_zlib_decompress(inflater.get(), compressed, compressedSize, filtered.data(), inflatedSize,
                                 &inflated) != LIBDEFLATE_SUCCESS ||
      inflated != inflatedSize)
    return std::nullopt;

  const std::vector<std::uint8_t> zeros(rowBytes, 0);
  std::vector<std::uint8_t> rows(2 * rowBytes);
  if (bpp == 3) {
    // Row after row onto the end of the picture's storage, which is never cleared first.
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(h) * rowBytes);
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* in = filtered.data() + std::size_t(y) * (rowBytes + 1);
      const std::uint8_t* prior = y ? pixels.data() + std::size_t(y - 1) * rowBytes : zeros.data();
      if (!unfilterRow(in[0], in + 1, rows.data(), prior, rowBytes, bpp)) return std::nullopt;
      pixels.insert(pixels.end(), rows.data(), rows.data() + rowBytes);
    }
    return Bitmap(static_cast<int>(w), static_cast<int>(h), 24, std::move(pixels));
  }
  Bitmap result(static_cast<int>(w), static_cast<int>(h), 24);
  result.mask.resize(std::size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* in = filtered.data() + std::size_t(y) * (rowBytes + 1);
    std::uint8_t* row = rows.data() + (y % 2) * rowBytes;
    const std::uint8_t* prior = y ? rows.data() + ((y + 1) % 2) * rowBytes : zeros.data();
    if (!unfilterRow(in[0], in + 1, row, prior, rowBytes, bpp)) return std::nullopt;
    std::uint8_t* d = result.row(static_cast<int>(y));
    std::uint8_t* m = result.mask.data() + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      d[3 * x] = row[4 * x];
      d[3 * x + 1] = row[4 * x + 1];
      d[3 * x + 2] = row[4 * x + 2];
      m[x] = row[4 * x + 3] < 128;
    }
  }
  FinishMask(result);
  return result;
}
} // namespace

Bitmap DecodePng(const std::uint8_t* data, std::size_t size, const Limits& limits) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) throw CodecError(ErrorCode::InvalidPng);
  if (std::optional<Bitmap> plain = decodePlainPng(data, size, limits)) return std::move(*plain);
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
