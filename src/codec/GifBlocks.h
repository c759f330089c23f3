#pragma once
// The GIF89a blocks: their introducers and labels, one type per block's fixed fields (the names
// of the GIF model), and the writers both GIF writers put their blocks out with. The block
// scanner reads the same types.
#include "codec/Bitmap.h"
#include "codec/Disposal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framora {

// The logical screen descriptor, 7 bytes after the signature.
struct LogicalScreenDescriptor {
  std::uint16_t ScreenWidth = 0;
  std::uint16_t ScreenHeight = 0;
  std::uint8_t PackedFields = 0;
  std::uint8_t BackgroundColorIndex = 0;
  std::uint8_t AspectRatio = 0;
  bool HasGlobalColorMap() const { return (PackedFields & 0x80) != 0; }
  int GlobalColorMapSize() const { return 2 << (PackedFields & 7); }
};

// The image descriptor: the separator and 9 bytes.
struct ImageDescriptor {
  std::uint8_t Separator = 0x2C;
  std::uint16_t Left = 0;
  std::uint16_t Top = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t PackedFields = 0;
  bool HasLocalColorMap() const { return (PackedFields & 0x80) != 0; }
  bool Interlaced() const { return (PackedFields & 0x40) != 0; }
  int LocalColorMapSize() const { return 2 << (PackedFields & 7); }
};

// The graphic control block's fields.
struct GIFGCERec {
  std::uint8_t BlockSize = 4;  // as read; below 4 the block lacks fields
  std::uint8_t PackedFields = 0;
  std::uint16_t DelayTime = 0;  // hundredths of a second
  std::uint8_t TransparentColorIndex = 0;
  std::uint8_t Terminator = 0;
  Disposal DisposalMethod() const { return DisposalOf(PackedFields >> 2); }
  bool Transparent() const { return (PackedFields & 1) != 0; }
};

namespace gif {

inline constexpr std::uint8_t kExtensionIntroducer = 0x21;
inline constexpr std::uint8_t kImageSeparator = 0x2C;
inline constexpr std::uint8_t kTrailer = 0x3B;
inline constexpr std::uint8_t kBlockTerminator = 0;
inline constexpr std::uint8_t kLabelPlainText = 0x01;
inline constexpr std::uint8_t kLabelGraphicControl = 0xF9;
inline constexpr std::uint8_t kLabelComment = 0xFE;
inline constexpr std::uint8_t kLabelApplication = 0xFF;
inline constexpr std::uint8_t kApplicationBlockSize = 11;  // identifier (8) and authentication code (3)
inline constexpr std::uint8_t kGraphicControlSize = 4;
inline constexpr std::uint8_t kLoopSubBlock = 1, kLoopSubBlockSize = 3;
inline constexpr std::uint8_t kBufferSubBlock = 2, kBufferSubBlockSize = 5;
// Packed fields: a colour table follows (screen and image descriptor), its size is 2^(bits+1).
inline constexpr std::uint8_t kColorTableFlag = 0x80;
inline constexpr std::uint8_t kColorResolution8 = 0x70;  // the screen's 8 bits per primary
inline constexpr std::uint8_t kScreenSortFlag = 0x08, kImageSortFlag = 0x20;  // the table is sorted by use
inline constexpr std::uint8_t kInterlaceFlag = 0x40;
inline constexpr std::uint8_t kTransparentFlag = 0x01;

void Put16(std::vector<std::uint8_t>& out, unsigned v);
// "GIF89a", or "GIF87a" for a file that needs nothing of 89a.
void PutSignature(std::vector<std::uint8_t>& out, bool version89a);
void PutScreenDescriptor(std::vector<std::uint8_t>& out, const LogicalScreenDescriptor& sd);
// The colours padded with black to 2^bits entries.
void PutColorTable(std::vector<std::uint8_t>& out, const std::vector<Rgb>& colors, int bits);
void PutGraphicControl(std::vector<std::uint8_t>& out, const GIFGCERec& rec);
// Introducer, label and the identifier block of an application extension; its data sub-blocks
// and terminator follow.
void PutApplicationHeader(std::vector<std::uint8_t>& out, const std::string& identifier, const std::string& authentication);
// The loop sub-block of NETSCAPE2.0 (and the buffer-size one when bufferSize is not 0).
void PutLoopSubBlocks(std::vector<std::uint8_t>& out, unsigned loops, std::uint32_t bufferSize);
// The whole NETSCAPE2.0 block.
void PutNetscapeLoop(std::vector<std::uint8_t>& out, unsigned loops);
void PutImageDescriptor(std::vector<std::uint8_t>& out, const ImageDescriptor& d);
// The image data: minimum code size, the LZW sub-blocks as LzwEncode writes them, terminator.
void PutImageData(std::vector<std::uint8_t>& out, int codeSize, const std::vector<std::uint8_t>& lzwSubBlocks);
void PutTrailer(std::vector<std::uint8_t>& out);

// The fewest bits (at least 1) that index `entries` colours.
int TableBits(std::size_t entries);

} // namespace gif
} // namespace framora
