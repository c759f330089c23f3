#pragma once
// The strict block walk shared by the GIF model reader and the GIF picture of the picture
// loader. Both accept the same structure and differ in what they build from the result.
#include "codec/Bitmap.h"
#include "codec/Error.h"
#include "codec/GifBlockScanner.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace framora::gif {

// What differs between the three GIF readers that share this walk: the model reader
// (GIFImage), the GIF picture of the picture loader (GifPicture) and the preview image
// (PreviewGIFImage). The defaults are the strict walk of the model reader.
struct ReaderOptions {
  // The memory bounds of one read (Limits.h); all readers.
  Limits limits;
  // Model, picture: "GIF" in any letter case at the start or 4 bytes later, else BadSignature.
  // Preview (true): exactly "GIF87a" or "GIF89a" at the start, else UnknownVersion.
  bool exactSignature = false;
  // Model, picture (true): an application identifier shorter than 10 bytes is AppBlockSize, a
  // loop sub-block too short for its value BadData; a graphic control block cut off by the end
  // of the data ends the reading with a warning; a byte other than an image separator after a
  // frame's extensions is BadData; a frame reaching past 65535 is moved back (warning).
  // Preview (false): none of it is checked; a short loop sub-block is skipped, a cut-off graphic
  // control block is PrematureEnd, a stray byte ends the reading (truncated), positions stay.
  bool strictBlocks = true;
  // Model, picture (true): image data is decoded during the walk (limits checked, a minimum code
  // size above 12 leaves the frame without pixels, damaged data a warning). Preview (false): it
  // is only located (RawFrame::dataOffset) and decoded when first needed; data cut off by the end
  // of the file keeps the frame and ends the reading (truncated).
  bool decodeImages = true;
  // Preview (true), when it decodes a frame: a minimum code size outside 2..9 is clamped into
  // that range and the frame marked corrupted. The model and the picture take 0..12.
  bool clampCodeSize = false;

  static ReaderOptions Model(Limits limits = {}) { return {.limits = limits}; }
  static ReaderOptions Picture(Limits limits = {}) { return {.limits = limits}; }
  static ReaderOptions Preview(Limits limits = {}) {
    return {.limits = limits,
            .exactSignature = true,
            .strictBlocks = false,
            .decodeImages = false,
            .clampCodeSize = true};
  }
};

struct RawExtension {
  std::uint8_t label = 0;
  GIFGCERec gc;                            // label 0xF9
  std::array<std::uint8_t, 8> identifier{}; // label 0xFF
  std::array<std::uint8_t, 3> authentication{};
  bool loop = false;                       // NETSCAPE2.0 / ANIMEXTS1.0
  bool hasLoops = false;                   // a loop sub-block gave loops
  std::uint16_t loops = 0;
  std::uint32_t bufferSize = 0;
  // The data sub-blocks as read (for 0xFF: those after the identifier block).
  std::vector<std::vector<std::uint8_t>> subBlocks;
};

struct RawFrame {
  std::vector<RawExtension> extensions;
  bool hasImage = false;
  ImageDescriptor descriptor;              // zero sizes already replaced by the screen's
  std::vector<Rgb> localTable;
  bool hasPixels = false;
  std::vector<std::uint8_t> pixels;        // plain row order, width x height
  std::size_t dataOffset = 0;              // without decodeImages: where the code size byte is, 0 until read
  int firstGraphicControl() const;         // index into extensions, -1 without one
};

struct RawImage {
  char signature[6] = {};
  LogicalScreenDescriptor screen;
  std::vector<Rgb> globalTable;
  std::vector<RawFrame> frames;
  std::size_t consumed = 0;                // bytes read from the start of the data
  bool truncated = false;                  // reading stopped before a trailer (no more data, or a byte starting no block)
};

// The signature test of read(): "GIF" (any case) at the start or 4 bytes later, in the first
// kSignatureBytes of a file. CheckSignature throws the error read() would give.
inline constexpr std::size_t kSignatureBytes = 10;
bool HasSignature(const std::uint8_t* head, std::size_t size);
void CheckSignature(const std::uint8_t* head, std::size_t size);

// Walks data[0, size) into out. Warnings go to warn; an error throws
// CodecError, leaving in out what was read before it (frames are appended as they complete).
class GifStructureReader {
public:
  GifStructureReader(ReaderOptions options, WarningCallback warn) : options_(options), warn_(std::move(warn)) {}
  void read(const std::uint8_t* data, std::size_t size, RawImage& out);

private:
  [[noreturn]] void fail(ErrorCode code) const;
  void warn(ErrorCode code) const;
  bool readExtension(GifBlockScanner& scan, RawExtension& ext);
  // False when the data ended inside the image and reading stops (without decodeImages only).
  bool readImage(GifBlockScanner& scan, RawImage& img, RawFrame& frame);

  ReaderOptions options_;
  WarningCallback warn_;
  std::size_t pixelsAllocated_ = 0;
  std::size_t fillPixels_ = 0;
};

} // namespace framora::gif
