/*
 * Serialises GIF blocks by appending bytes to a caller's vector, one block or block part per
 * writer. The writers keep no state, so the order of blocks in the stream is up to the caller.
 * Multi-byte values go out little-endian through Put16.
 */
#include "codec/GifBlocks.h"

namespace framora::gif {

// Only the low 16 bits of v are written, low byte first: 0x12345 writes 0x45 0x23.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutSignature(std::vector<std::uint8_t>& out, bool version89a) {
  const char* sig = version89a ? "GIF89a" : "GIF87a";
  out.insert(out.end(), sig, sig + 6);
}

void PutScreenDescriptor(std::vector<std::uint8_t>& out, const LogicalScreenDescriptor& sd) {
  Put16(out, sd.ScreenWidth);
  Put16(out, sd.ScreenHeight);
  out.push_back(sd.PackedFields);
  out.push_back(sd.BackgroundColorIndex);
  out.push_back(sd.AspectRatio);
}

// bits = 3 gives 8 entries: 5 colours write 15 bytes and then 9 zero bytes, and colours past the
// 8th are dropped.
void PutColorTable(std::vector<std::uint8_t>& out, const std::vector<Rgb>& colors, int bits) {
  const std::size_t entries = std::size_t(1) << bits;
  for (std::size_t i = 0; i < colors.size() && i < entries; ++i) out.insert(out.end(), {colors[i].r, colors[i].g, colors[i].b});
  if (colors.size() < entries) out.insert(out.end(), 3 * (entries - colors.size()), 0);
}

// Always 8 bytes with a fixed size of 4; the BlockSize and Terminator fields of rec are not used.
void PutGraphicControl(std::vector<std::uint8_t>& out, const GIFGCERec& rec) {
  out.insert(out.end(), {kExtensionIntroducer, kLabelGraphicControl, kGraphicControlSize, rec.PackedFields});
  Put16(out, rec.DelayTime);
  out.push_back(rec.TransparentColorIndex);
  out.push_back(kBlockTerminator);
}

// Identifier and authentication are cut or zero-padded to 8 and 3 bytes, so the header is always
// 14 bytes.
void PutApplicationHeader(std::vector<std::uint8_t>& out, const std::string& identifier, const std::string& authentication) {
  out.insert(out.end(), {kExtensionIntroducer, kLabelApplication, kApplicationBlockSize});
  for (std::size_t i = 0; i < 8; ++i) out.push_back(i < identifier.size() ? static_cast<std::uint8_t>(identifier[i]) : 0);
  for (std::size_t i = 0; i < 3; ++i)
    out.push_back(i < authentication.size() ? static_cast<std::uint8_t>(authentication[i]) : 0);
}

// The 32-bit buffer size goes out as two little-endian halves, low half first: 0x12345 writes 45
// 23 01 00.
void PutLoopSubBlocks(std::vector<std::uint8_t>& out, unsigned loops, std::uint32_t bufferSize) {
  out.insert(out.end(), {kLoopSubBlockSize, kLoopSubBlock});
  Put16(out, loops);
  if (bufferSize != 0) {
    out.insert(out.end(), {kBufferSubBlockSize, kBufferSubBlock});
    Put16(out, bufferSize & 0xFFFF);
    Put16(out, bufferSize >> 16);
  }
}

// 19 bytes in all: a 14-byte header, a 5-byte loop sub-block and the terminator, with no
// buffer-size sub-block.
void PutNetscapeLoop(std::vector<std::uint8_t>& out, unsigned loops) {
  PutApplicationHeader(out, "NETSCAPE", "2.0");
  PutLoopSubBlocks(out, loops, 0);
  out.push_back(kBlockTerminator);
}

void PutImageDescriptor(std::vector<std::uint8_t>& out, const ImageDescriptor& d) {
  out.push_back(kImageSeparator);
  Put16(out, d.Left);
  Put16(out, d.Top);
  Put16(out, d.Width);
  Put16(out, d.Height);
  out.push_back(d.PackedFields);
}

void PutImageData(std::vector<std::uint8_t>& out, int codeSize, const std::vector<std::uint8_t>& lzwSubBlocks) {
  out.push_back(static_cast<std::uint8_t>(codeSize));
  out.insert(out.end(), lzwSubBlocks.begin(), lzwSubBlocks.end());
  out.push_back(kBlockTerminator);
}

void PutTrailer(std::vector<std::uint8_t>& out) { out.push_back(kTrailer); }

// 0 or 1 entries give 1 bit, 5 give 3 and 256 give 8.
int TableBits(std::size_t entries) {
  int bits = 1;
  while ((std::size_t(1) << bits) < entries) ++bits;
  return bits;
}

} // namespace framora::gif
