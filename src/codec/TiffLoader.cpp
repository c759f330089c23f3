/*
 * Decodes a TIFF held in memory into a 24-bit Bitmap with a transparency mask, through libtiff.
 * The mem callbacks let libtiff read the buffer as if it were a file. The error handler keeps
 * libtiff's last message for each thread, so DecodeTiff can put it into the CodecError it throws.
 */
#include "codec/PictureDecoders.h"

#include "codec/Error.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace framora {

namespace {
struct MemFile {
  const std::uint8_t* data;
  toff_t size, pos;
};
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n < 0) return 0;
  // Reads at most what lies between pos and the end; a position past the end, left by a seek,
  // reads nothing.
  const toff_t left = f->pos < f->size ? f->size - f->pos : 0;
  const toff_t take = std::min<toff_t>(static_cast<toff_t>(n), left);
  if (take) std::memcpy(buf, f->data + f->pos, take);
  f->pos += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t memWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  f->pos = base + off;
  return f->pos;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->size; }
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

thread_local std::string lastTiffError;
void tiffError(const char*, const char* fmt, va_list ap) {
  char buf[256];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  lastTiffError = buf;
}
void tiffSilent(const char*, const char*, va_list) {}
} // namespace

Bitmap DecodeTiff(const std::uint8_t* data, std::size_t size, const Limits& limits) {
  static std::once_flag handlers;
  // libtiff's handlers apply to the whole process, so they are installed once; warnings are
  // dropped.
  std::call_once(handlers, [] {
    TIFFSetErrorHandler(tiffError);
    TIFFSetWarningHandler(tiffSilent);
  });
  // Cleared so that the message in a thrown error comes from this decode, not from an earlier one
  // on the same thread.
  lastTiffError.clear();
  MemFile mem{data, size, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &mem, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
  if (!tif) throw CodecError(ErrorCode::InvalidTiff, {lastTiffError});
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0) { TIFFClose(tif); throw CodecError(ErrorCode::InvalidTiff, {"no image size"}); }
  // Both sides are also held to 65535, which keeps the int casts below and the w*h raster size in
  // range.
  if (!limits.frameFits(w, h) || w > 65535 || h > 65535) {
    TIFFClose(tif);
    throw CodecError(ErrorCode::TooLarge);
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // Each pixel comes back as packed RGBA with rows top to bottom; the final 0 tells libtiff not to
  // stop at the first error.
  const int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) throw CodecError(ErrorCode::InvalidTiff, {lastTiffError});
  Bitmap bmp(static_cast<int>(w), static_cast<int>(h), 24);
  bmp.mask.assign(raster.size(), 0);
  std::uint8_t* d = bmp.data().data();
  for (std::size_t i = 0; i < raster.size(); ++i, d += 3) {
    const std::uint32_t p = raster[i];
    d[0] = static_cast<std::uint8_t>(TIFFGetR(p));
    d[1] = static_cast<std::uint8_t>(TIFFGetG(p));
    d[2] = static_cast<std::uint8_t>(TIFFGetB(p));
    // Alpha below 128 counts as transparent, so 127 is masked and 128 is not.
    bmp.mask[i] = TIFFGetA(p) < 128;
  }
  FinishMask(bmp);
  return bmp;
}

} // namespace framora
