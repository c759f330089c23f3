#pragma once
// Bounds-checked reading of the GIF block structure over a byte buffer.
// The three GIF readers (model, preview, picture) share this scanner and differ only in
// policy: what they accept, what they keep and how they word their messages.
// Every read returns false when the data ends first; nothing here trusts a length.
#include "codec/Bitmap.h"
#include "codec/GifBlocks.h"
#include "codec/Limits.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

namespace framora::gif {

class GifBlockScanner {
public:
  GifBlockScanner(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit GifBlockScanner(const std::vector<std::uint8_t>& bytes) : GifBlockScanner(bytes.data(), bytes.size()) {}

  std::size_t position() const { return pos_; }
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - pos_; }
  void seek(std::size_t pos) { pos_ = pos < size_ ? pos : size_; }
  const std::uint8_t* data() const { return data_; }

  bool readU8(std::uint8_t& v);
  bool peekU8(std::uint8_t& v) const;
  bool readU16(std::uint16_t& v);
  bool readBytes(void* dst, std::size_t n);
  bool skip(std::size_t n);

  bool readScreenDescriptor(LogicalScreenDescriptor& sd);
  // Descriptor fields after the 0x2C separator (9 bytes).
  bool readImageDescriptorFields(ImageDescriptor& id);
  bool readColorTable(int entries, std::vector<Rgb>& table);

  // One data sub-block: its bytes are [data, data + length). Length 0 is the block terminator.
  enum class SubBlock { Data, Terminator, Truncated };
  SubBlock nextSubBlock(const std::uint8_t*& data, std::size_t& length);
  // Skips sub-blocks through the terminator; false when the data ends first.
  bool skipSubBlocks();
  // Appends the payload of all sub-blocks to out; false when the data ends first
  // (what was there is still appended).
  bool collectSubBlocks(std::vector<std::uint8_t>& out);

  // Graphic control block after its label: the first sub-block gives the fields, the rest is
  // skipped. complete is false when the first sub-block holds fewer than 4 bytes.
  bool readGraphicControl(GIFGCERec& gc, bool& complete);

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The most pixels LZW data of the given size can produce with the given minimum code size.
std::size_t maxLzwOutput(std::size_t dataBytes, int minCodeSize);

// Rows of an interlaced image go out every 8th from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1. deinterlace puts rows decoded in that order into plain row order,
// interlace does the reverse for writing.
void deinterlace(const std::uint8_t* src, std::uint8_t* dst, int width, int height);
void interlace(const std::uint8_t* src, std::uint8_t* dst, int width, int height);

} // namespace framora::gif
