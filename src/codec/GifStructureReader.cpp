/*
 * Walks a GIF byte stream into a RawImage: signature, screen descriptor and global table, then
 * frames. Each frame is a run of extension blocks followed by at most one image. Options choose
 * strict or lenient handling, and whether image data is decoded now or only located. Completed
 * frames are appended as they finish. A frame interrupted by an exception is still appended before
 * the rethrow, and the consumed count is set on every exit. Pixel budgets accumulate across the
 * frames of one read() and are reset at its start.
 */
#include "codec/GifStructureReader.h"

#include "codec/LzwDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace framora::gif {

// Returns the first graphic control block, so a later one in the same frame is never used for
// transparency.
int RawFrame::firstGraphicControl() const {
  for (std::size_t i = 0; i < extensions.size(); ++i)
    if (extensions[i].label == kLabelGraphicControl) return static_cast<int>(i);
  return -1;
}

void GifStructureReader::fail(ErrorCode code) const { throw CodecError(code); }

void GifStructureReader::warn(ErrorCode code) const {
  // Warnings only go out when a callback was given, and always at warning severity.
  if (warn_) warn_(Severity::gsWarning, CodecError(code));
}

namespace {
bool isGif(const char* p) {
  // Only the letters "GIF" are compared, in any case, so "gif89a" passes and the version bytes are
  // not checked.
  return std::toupper(static_cast<unsigned char>(p[0])) == 'G' && std::toupper(static_cast<unsigned char>(p[1])) == 'I' &&
         std::toupper(static_cast<unsigned char>(p[2])) == 'F';
}
} // namespace

bool HasSignature(const std::uint8_t* head, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(head);
  // Requiring all 10 bytes keeps the test at offset 4, which reads bytes 4..6, inside the buffer.
  return size >= kSignatureBytes && (isGif(p) || isGif(p + 4));
}

void CheckSignature(const std::uint8_t* head, std::size_t size) {
  // A head shorter than kSignatureBytes passes here, and read() decides on it.
  if (size >= kSignatureBytes && !HasSignature(head, size)) throw CodecError(ErrorCode::BadSignature);
}

void GifStructureReader::read(const std::uint8_t* data, std::size_t size, RawImage& out) {
  GifBlockScanner scan(data, size);
  // Resetting out and both counters makes each call a fresh read with fresh budgets.
  out = RawImage{};
  pixelsAllocated_ = 0;
  fillPixels_ = 0;
  // The destructor runs after the reset above, on a normal return and on a throw alike.
  struct Consumed {  // records how far reading got, whatever way it ends
    RawImage& img; GifBlockScanner& scan;
    ~Consumed() { img.consumed = scan.position(); }
  } consumed{out, scan};

  if (options_.exactSignature) {
    if (!scan.readBytes(out.signature, 6)) fail(ErrorCode::PrematureEnd);
    if (std::memcmp(out.signature, "GIF87a", 6) != 0 && std::memcmp(out.signature, "GIF89a", 6) != 0)
      fail(ErrorCode::UnknownVersion);
  } else if (!scan.readBytes(out.signature, 6) || !isGif(out.signature)) {
    // Some writers put 4 bytes before the signature; try there when the start is not "GIF".
    scan.seek(4);
    // Fewer than 6 bytes in all is PrematureEnd. Otherwise it is BadSignature: for example, an
    // 8-byte file without "GIF" fails the second try because only 4 bytes remain after offset 4.
    if (!scan.readBytes(out.signature, 6) || !isGif(out.signature)) fail(size < 6 ? ErrorCode::PrematureEnd : ErrorCode::BadSignature);
  }
  if (!scan.readScreenDescriptor(out.screen)) fail(ErrorCode::PrematureEnd);
  if (out.screen.HasGlobalColorMap() && !scan.readColorTable(out.screen.GlobalColorMapSize(), out.globalTable))
    fail(ErrorCode::PrematureEnd);

  for (;;) {
    std::uint8_t b = 0;
    // Running out of data before a trailer is not an error. The image is marked truncated with a
    // warning.
    if (!scan.peekU8(b)) { out.truncated = true; warn(ErrorCode::BadTrailer); return; }
    // Zero bytes between blocks are skipped.
    if (b == 0) { scan.skip(1); continue; }
    if (b == kTrailer) { scan.skip(1); return; }
    // A byte here that starts no frame ends the walk with a warning in both modes.
    if (b != kExtensionIntroducer && b != kImageSeparator) {
      out.truncated = true;
      warn(ErrorCode::UnknownBlockType);
      return;
    }

    // One frame: its extensions, then its image (or the trailer / end of data).
    RawFrame frame;
    bool ended = false;
    try {
      for (;;) {
        if (!scan.peekU8(b)) { ended = true; break; }
        if (b == 0) { scan.skip(1); continue; }
        if (b == kTrailer) break;
        // The loop leaves b holding the byte that stopped it, which is tested below.
        if (b != kExtensionIntroducer) break;
        scan.skip(1);
        RawExtension ext;
        const bool complete = readExtension(scan, ext);
        frame.extensions.push_back(std::move(ext));
        // An extension cut off by the end of the data is kept, and then the walk ends.
        if (!complete) { ended = true; break; }
      }
      // In strict mode a stray byte falls through to the branch below, where it is read as the
      // separator and fails with BadData.
      if (!ended && b != kTrailer && b != kImageSeparator && !options_.strictBlocks) {
        ended = true;  // a byte that starts no block: nothing after it can be trusted
      } else if (!ended && b != kTrailer) {
        std::uint8_t sep = 0;
        scan.readU8(sep);
        if (sep != kImageSeparator) fail(ErrorCode::BadData);
        frame.hasImage = true;
        // readImage returns false only when image data cut off by the end of the file was skipped,
        // and that ends the walk.
        ended = !readImage(scan, out, frame);
      }
    } catch (...) {
      // The partial frame is kept so the caller can build what was read before the error.
      if (frame.hasImage || !frame.extensions.empty()) out.frames.push_back(std::move(frame));
      throw;
    }
    if (frame.hasImage || !frame.extensions.empty()) out.frames.push_back(std::move(frame));
    if (ended) {
      out.truncated = true;
      warn(ErrorCode::BadTrailer);
      return;
    }
  }
}

// Returns false when the data ended inside the block after a warning-only problem.
bool GifStructureReader::readExtension(GifBlockScanner& scan, RawExtension& ext) {
  if (!scan.readU8(ext.label)) fail(ErrorCode::PrematureEnd);
  switch (ext.label) {
  case kLabelGraphicControl: {
    bool complete = false;
    const bool ok = scan.readGraphicControl(ext.gc, complete);
    // A graphic control block the data cannot hold is an error without strictBlocks. With
    // strictBlocks it gives a warning, and the false return ends the walk. A block that is
    // readable but incomplete only warns.
    if (!ok && !options_.strictBlocks) fail(ErrorCode::PrematureEnd);
    if (!ok || !complete) warn(ErrorCode::PrematureEnd);
    return ok;
  }
  case kLabelPlainText:
  case kLabelComment: {
    for (;;) {
      const std::uint8_t* p = nullptr;
      std::size_t n = 0;
      const auto kind = scan.nextSubBlock(p, n);
      // Sub-blocks are copied until the terminator. Running out of data first is an error.
      if (kind == GifBlockScanner::SubBlock::Truncated) fail(ErrorCode::PrematureEnd);
      if (kind == GifBlockScanner::SubBlock::Terminator) return true;
      ext.subBlocks.emplace_back(p, p + n);
    }
  }
  case kLabelApplication: {
    const std::uint8_t* p = nullptr;
    std::size_t n = 0;
    auto kind = scan.nextSubBlock(p, n);
    if (kind == GifBlockScanner::SubBlock::Truncated) fail(ErrorCode::PrematureEnd);
    // With strictBlocks, an identifier block shorter than 10 bytes fails before the terminator
    // test.
    if (n < 10 && options_.strictBlocks) fail(ErrorCode::AppBlockSize);
    if (kind == GifBlockScanner::SubBlock::Terminator) return true;
    // With n = 10, all 8 identifier bytes and 2 authentication bytes are copied. The third
    // authentication byte stays 0.
    std::memcpy(ext.identifier.data(), p, std::min<std::size_t>(8, n));
    if (n > 8) std::memcpy(ext.authentication.data(), p + 8, std::min<std::size_t>(3, n - 8));
    // Loop handling needs exactly 11 identifier bytes equal to one of the two names.
    ext.loop = n == 11 && (std::memcmp(p, "NETSCAPE2.0", 11) == 0 || std::memcmp(p, "ANIMEXTS1.0", 11) == 0);
    for (;;) {
      kind = scan.nextSubBlock(p, n);
      if (kind == GifBlockScanner::SubBlock::Truncated) fail(ErrorCode::PrematureEnd);
      if (kind == GifBlockScanner::SubBlock::Terminator) return true;
      if (ext.loop && !options_.strictBlocks) {
        // In lenient mode, sub-blocks that are too short or that come after the first loop value
        // are skipped without error.
        if (n >= 3 && p[0] == 1 && !ext.hasLoops) {  // the first loop sub-block counts
          ext.hasLoops = true;
          // The loop count is little-endian, so bytes 05 00 give 5.
          ext.loops = static_cast<std::uint16_t>(p[1] | (p[2] << 8));
        }
      } else if (ext.loop) {
        // In strict mode each id-1 sub-block overwrites the count, so the last one wins. Id 2
        // gives a 32-bit little-endian buffer size, and other ids are ignored.
        if (p[0] == 1) {
          if (n < 3) fail(ErrorCode::BadData);
          ext.hasLoops = true;
          ext.loops = static_cast<std::uint16_t>(p[1] | (p[2] << 8));
        } else if (p[0] == 2) {
          if (n < 5) fail(ErrorCode::BadData);
          ext.bufferSize = static_cast<std::uint32_t>(p[1] | (p[2] << 8) | (p[3] << 16)) | (static_cast<std::uint32_t>(p[4]) << 24);
        }
      } else {
        // For other applications every data sub-block after the identifier is kept.
        ext.subBlocks.emplace_back(p, p + n);
      }
    }
  }
  default:
    char hex[3];
    // The label goes into the error as two lower-case hex digits, so 0xAB becomes "ab".
    std::snprintf(hex, sizeof hex, "%.2x", ext.label);
    throw CodecError(ErrorCode::UnknownExtension, {hex});
  }
}

bool GifStructureReader::readImage(GifBlockScanner& scan, RawImage& img, RawFrame& frame) {
  ImageDescriptor& d = frame.descriptor;
  if (!scan.readImageDescriptorFields(d)) fail(ErrorCode::PrematureEnd);
  // A zero size takes the screen's size instead, with a warning.
  if (d.Width == 0 || d.Height == 0) {
    warn(ErrorCode::ImageExceedsScreen);
    if (d.Width == 0) d.Width = img.screen.ScreenWidth;
    if (d.Height == 0) d.Height = img.screen.ScreenHeight;
  }
  // A frame reaching past 65535 is moved back so that it ends at the edge.
  if (options_.strictBlocks && (d.Left + d.Width > 65535 || d.Top + d.Height > 65535)) {
    warn(ErrorCode::BadImageSize);
    // With Left 65000 and Width 1000, Left becomes 64535, so the frame ends at 65535.
    if (d.Left + d.Width > 65535) d.Left = static_cast<std::uint16_t>(65535 - d.Width);
    if (d.Top + d.Height > 65535) d.Top = static_cast<std::uint16_t>(65535 - d.Height);
  }
  if (d.HasLocalColorMap() && !scan.readColorTable(d.LocalColorMapSize(), frame.localTable)) fail(ErrorCode::PrematureEnd);

  std::uint8_t codeSize = 0;
  // Without decoding, only the offset of the code-size byte is recorded, and the data is skipped
  // for later.
  if (!options_.decodeImages) {
    const std::size_t at = scan.position();
    if (!scan.readU8(codeSize)) fail(ErrorCode::PrematureEnd);
    frame.dataOffset = at;
    return scan.skipSubBlocks();  // a cut-off last image is damaged data, not a failure
  }
  const bool haveCodeSize = scan.readU8(codeSize);
  // A code size above the decoder's maximum gives a warning. The data is skipped, and the frame
  // keeps its image but gets no pixels.
  if (haveCodeSize && codeSize > LzwDecoder::kMaxMinCodeSize) {
    warn(ErrorCode::BadData);
    scan.skipSubBlocks();
    return true;
  }
  std::vector<std::uint8_t> lzw;
  // complete is false when the sub-blocks were cut off.
  const bool complete = haveCodeSize && scan.collectSubBlocks(lzw);
  const std::size_t pixels = static_cast<std::size_t>(d.Width) * d.Height;
  // reachable is the most pixels this many LZW bytes can produce. Pixels beyond it could only ever
  // hold the fill value.
  const std::size_t reachable = haveCodeSize ? maxLzwOutput(lzw.size(), codeSize) : 0;
  const std::size_t fillOnly = pixels > reachable ? pixels - reachable : 0;
  // Three budgets apply: pixels in one frame, pixels across the whole read, and fill-only pixels
  // across the read. For example, a 100 × 100 frame whose data can reach at most 4000 pixels adds
  // 6000 to the fill count.
  if (pixels > options_.limits.maxFramePixels || pixelsAllocated_ + pixels > options_.limits.maxTotalPixels ||
      fillPixels_ + fillOnly > options_.limits.maxFillPixels)
    fail(ErrorCode::TooLarge);
  pixelsAllocated_ += pixels;
  fillPixels_ += fillOnly;

  // Pixels the data does not reach keep the transparent index (or 0).
  std::uint8_t fill = 0;
  const int gce = frame.firstGraphicControl();
  // Pixels that decoding never reaches take the transparent index of the first graphic control
  // block, if it has one.
  if (gce >= 0 && frame.extensions[static_cast<std::size_t>(gce)].gc.Transparent())
    fill = frame.extensions[static_cast<std::size_t>(gce)].gc.TransparentColorIndex;
  frame.pixels.assign(pixels, fill);
  frame.hasPixels = pixels > 0;
  // With no code-size byte, the frame keeps all fill pixels, gives a warning, and the walk goes
  // on.
  if (!haveCodeSize) {
    warn(ErrorCode::PrematureEnd);
    return true;
  }
  if (pixels == 0) {
    if (!complete) warn(ErrorCode::PrematureEnd);
    return true;
  }
  std::unique_ptr<std::uint8_t[]> rows;
  std::uint8_t* target = frame.pixels.data();
  // Interlaced data is decoded in stored row order into a fill-initialised buffer. It is then
  // reordered into plain rows, so rows it never reaches also carry the fill value.
  if (d.Interlaced()) {
    rows.reset(new std::uint8_t[pixels]);
    std::fill_n(rows.get(), pixels, fill);
    target = rows.get();
  }
  auto decoder = std::make_unique<LzwDecoder>();
  const auto r = decoder->decode(lzw.data(), lzw.size(), codeSize, target, pixels);
  if (d.Interlaced()) deinterlace(rows.get(), frame.pixels.data(), d.Width, d.Height);
  // An invalid code is reported in preference to data that is short or cut off.
  if (r.status == LzwDecoder::Status::InvalidCode) warn(ErrorCode::BadData);
  else if (!complete || r.written < pixels) warn(ErrorCode::PrematureEnd);
  // With decoding on, damage to the data only warns, so the walk always continues.
  return true;
}

} // namespace framora::gif
