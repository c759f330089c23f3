/*
 * Decodes in-memory JPEG data into a 24-bit Bitmap with libjpeg. libjpeg's fatal-error callback
 * may not return, so jpegExit and jpegProgress store a message and longjmp back to the setjmp in
 * DecodeJpeg, which destroys the decompressor and throws CodecError. Only the first warning is
 * kept and handed to the caller. The output size is checked against Limits before any scanline is
 * decoded, and CMYK input is turned into RGB row by row.
 */
#include "codec/PictureDecoders.h"

#include "codec/Error.h"

#include <algorithm>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace framora {

namespace {
// mgr must stay the first member: libjpeg holds a pointer to it, and the callbacks cast that
// pointer back to the whole struct.
struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  char warning[JMSG_LENGTH_MAX];  // the first warning: damaged data libjpeg worked around
};
// Takes the place of libjpeg's default error_exit, which would end the process; the message is
// formatted before the jump.
void jpegExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}
// Negative levels are warnings; trace messages at level 0 and above are dropped. A warning is kept
// only while the buffer is still empty, which value-initialisation of JpegErrors guarantees at the
// start.
void jpegMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level < 0 && e->warning[0] == 0) (*cinfo->err->format_message)(cinfo, e->warning);
}

// Progressive files with thousands of tiny scans take minutes to decode; real ones have a few dozen.
constexpr int kMaxScans = 500;
// mgr comes first so that cinfo->progress can be cast back; errors gives the callback the message
// buffer and the jump target.
struct ScanGuard {
  jpeg_progress_mgr mgr;
  JpegErrors* errors;
};
// Once the scan count passes kMaxScans, the decode is abandoned through the same jump as a fatal
// error, ending in InvalidJpeg with this message.
void jpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    auto* guard = reinterpret_cast<ScanGuard*>(cinfo->progress);
    std::snprintf(guard->errors->message, sizeof guard->errors->message, "more than %d scans", kMaxScans);
    std::longjmp(guard->errors->jump, 1);
  }
}
} // namespace

Bitmap DecodeJpeg(const std::uint8_t* data, std::size_t size, std::string* warning, const Limits& limits) {
  // A JPEG starts with the SOI marker FF D8.
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) throw CodecError(ErrorCode::InvalidJpeg);
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = jpegExit;
  errors.mgr.emit_message = jpegMessage;
  Bitmap result;
  std::vector<std::uint8_t> line;
  // volatile so its value holds after longjmp returns to the setjmp below.
  volatile bool tooLarge = false;
  // Every later libjpeg failure resumes here with a nonzero result, and the decompressor is
  // destroyed before the throw.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (tooLarge) throw CodecError(ErrorCode::TooLarge);
    throw CodecError(ErrorCode::InvalidJpeg, {errors.message});
  }
  jpeg_create_decompress(&cinfo);
  ScanGuard guard{};
  guard.mgr.progress_monitor = jpegProgress;
  guard.errors = &errors;
  cinfo.progress = &guard.mgr;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK; every other colour space is requested as RGB.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);
  // Checked after the output size is known but before jpeg_start_decompress, so an oversized or
  // empty image is never decoded; both cases give TooLarge.
  if (!limits.frameFits(cinfo.output_width, cinfo.output_height) ||
      cinfo.output_width == 0 || cinfo.output_height == 0) {
    tooLarge = true;
    std::longjmp(errors.jump, 1);
  }
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  result = Bitmap(w, h, 24);
  line.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(cinfo.output_components));
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = line.data();
    jpeg_read_scanlines(&cinfo, &row, 1);
    std::uint8_t* d = result.row(y);
    if (cmyk) {
      // Adobe writes CMYK inverted; this is what viewers show.
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* s = &line[static_cast<std::size_t>(x) * 4];
        // Each ink value is scaled by K: with 255 and K = 128, the byte is 255 * 128 / 255 = 128.
        d[3 * x] = static_cast<std::uint8_t>(s[0] * s[3] / 255);
        d[3 * x + 1] = static_cast<std::uint8_t>(s[1] * s[3] / 255);
        d[3 * x + 2] = static_cast<std::uint8_t>(s[2] * s[3] / 255);
      }
    } else {
      // RGB output has three components, so the scanline is copied unchanged.
      std::copy(line.begin(), line.begin() + 3 * w, d);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // The warning string is empty when libjpeg raised none.
  if (warning) *warning = errors.warning;
  return result;
}

} // namespace framora
