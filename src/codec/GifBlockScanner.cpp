/*
 * Reads GIF structures from a borrowed byte buffer through one cursor, pos_. Every read advances
 * the cursor, and every failing length check moves it to the end, so once the data runs out each
 * later read of one or more bytes also fails until seek moves the cursor back. Fixed-size readers
 * check the whole length before touching any byte. Sub-block readers walk the length-prefixed
 * chains that follow extension labels and image data. maxLzwOutput bounds the decoded pixel count,
 * and the interlace helpers move rows between stored and display order.
 */
#include "codec/GifBlockScanner.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace framora::gif {

bool GifBlockScanner::readU8(std::uint8_t& v) {
  if (pos_ >= size_) return false;
  v = data_[pos_++];
  return true;
}

// Looks at the next byte without advancing, so a caller can branch on a label or separator before
// consuming it.
bool GifBlockScanner::peekU8(std::uint8_t& v) const {
  if (pos_ >= size_) return false;
  v = data_[pos_];
  return true;
}

// Little-endian: bytes 0x34 0x12 give 0x1234. On a short read the cursor jumps to the end rather
// than staying put, which keeps later reads failing.
bool GifBlockScanner::readU16(std::uint16_t& v) {
  if (remaining() < 2) { pos_ = size_; return false; }
  v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool GifBlockScanner::readBytes(void* dst, std::size_t n) {
  if (remaining() < n) { pos_ = size_; return false; }
  // memcpy is skipped for n == 0, so a zero-length read never touches dst.
  if (n) std::memcpy(dst, data_ + pos_, n);
  pos_ += n;
  return true;
}

bool GifBlockScanner::skip(std::size_t n) {
  if (remaining() < n) { pos_ = size_; return false; }
  pos_ += n;
  return true;
}

// All 7 bytes are checked before any field is written, so sd is left unchanged on failure.
bool GifBlockScanner::readScreenDescriptor(LogicalScreenDescriptor& sd) {
  if (remaining() < 7) { pos_ = size_; return false; }
  const std::uint8_t* p = data_ + pos_;
  sd.ScreenWidth = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  sd.ScreenHeight = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
  sd.PackedFields = p[4];
  sd.BackgroundColorIndex = p[5];
  sd.AspectRatio = p[6];
  pos_ += 7;
  return true;
}

bool GifBlockScanner::readImageDescriptorFields(ImageDescriptor& id) {
  if (remaining() < 9) { pos_ = size_; return false; }
  const std::uint8_t* p = data_ + pos_;
  id.Left = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  id.Top = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
  id.Width = static_cast<std::uint16_t>(p[4] | (p[5] << 8));
  id.Height = static_cast<std::uint16_t>(p[6] | (p[7] << 8));
  id.PackedFields = p[8];
  pos_ += 9;
  return true;
}

// entries < 0 is tested first, so the size_t product of a negative count never reaches the bounds
// test. On failure table keeps its old contents. For example, 4 entries take 12 bytes.
bool GifBlockScanner::readColorTable(int entries, std::vector<Rgb>& table) {
  const std::size_t bytes = static_cast<std::size_t>(entries) * 3;
  if (entries < 0 || remaining() < bytes) { pos_ = size_; return false; }
  table.resize(static_cast<std::size_t>(entries));
  const std::uint8_t* p = data_ + pos_;
  for (int i = 0; i < entries; ++i, p += 3) table[static_cast<std::size_t>(i)] = Rgb{p[0], p[1], p[2]};
  pos_ += bytes;
  return true;
}

// On a short block the bytes that are present are still reported: a length byte of 10 with 6 bytes
// left gives length 6 and Truncated. When the length byte itself is missing, data and length are
// left untouched.
GifBlockScanner::SubBlock GifBlockScanner::nextSubBlock(const std::uint8_t*& data, std::size_t& length) {
  std::uint8_t n = 0;
  if (!readU8(n)) return SubBlock::Truncated;
  if (n == 0) { length = 0; data = data_ + pos_; return SubBlock::Terminator; }
  if (remaining() < n) {
    data = data_ + pos_;
    length = remaining();
    pos_ = size_;
    return SubBlock::Truncated;
  }
  data = data_ + pos_;
  length = n;
  pos_ += n;
  return SubBlock::Data;
}

// Walks the length bytes without copying. On success the cursor rests on the byte after the zero
// terminator.
bool GifBlockScanner::skipSubBlocks() {
  for (;;) {
    if (pos_ >= size_) return false;
    const std::uint8_t n = data_[pos_++];
    if (n == 0) return true;
    if (remaining() < n) { pos_ = size_; return false; }
    pos_ += n;
  }
}

// The first pass moves only a local index and clips a final short block to what is left, so out is
// resized once. For 03 a b c 02 d e 00 the total is 5 and the result is true. For 05 a b the data
// ends first, 2 bytes are appended and the result is false.
bool GifBlockScanner::collectSubBlocks(std::vector<std::uint8_t>& out) {
  // One pass to size the payload, then one copy.
  std::size_t scan = pos_, total = 0;
  bool complete = false;
  while (scan < size_) {
    const std::uint8_t n = data_[scan++];
    if (n == 0) { complete = true; break; }
    const std::size_t take = std::min<std::size_t>(n, size_ - scan);
    total += take;
    scan += take;
  }
  const std::size_t base = out.size();
  out.resize(base + total);
  std::uint8_t* dst = out.data() + base;
  while (pos_ < scan) {
    const std::uint8_t n = data_[pos_++];
    if (n == 0) break;
    const std::size_t take = std::min<std::size_t>(n, size_ - pos_);
    if (take) std::memcpy(dst, data_ + pos_, take);
    dst += take;
    pos_ += take;
  }
  // scan already points past the terminator (or at the end), so the cursor lands where the first
  // pass stopped.
  pos_ = scan;
  return complete;
}

// If the length byte is missing, n stays 0 and p stays null, so BlockSize is 0 and no field is
// read. A terminator straight after the label returns true with complete false. A full 4-byte
// block sets complete, and the result then says whether the remaining sub-blocks end before the
// data.
bool GifBlockScanner::readGraphicControl(GIFGCERec& gc, bool& complete) {
  const std::uint8_t* p = nullptr;
  std::size_t n = 0;
  gc = GIFGCERec{};
  complete = false;
  switch (nextSubBlock(p, n)) {
  case SubBlock::Truncated:
    // BlockSize records the bytes actually present, capped at 255.
    gc.BlockSize = static_cast<std::uint8_t>(std::min<std::size_t>(n, 255));
    if (n >= 1) gc.PackedFields = p[0];
    if (n >= 3) gc.DelayTime = static_cast<std::uint16_t>(p[1] | (p[2] << 8));
    return false;
  case SubBlock::Terminator:
    gc.BlockSize = 0;
    return true;
  case SubBlock::Data:
    gc.BlockSize = static_cast<std::uint8_t>(std::min<std::size_t>(n, 255));
    if (n >= 1) gc.PackedFields = p[0];
    if (n >= 3) gc.DelayTime = static_cast<std::uint16_t>(p[1] | (p[2] << 8));
    if (n >= 4) gc.TransparentColorIndex = p[3];
    complete = n >= 4;
    return skipSubBlocks();
  }
  return false;
}

// n counts the narrowest codes the data could hold. For example, 10 bytes at minCodeSize 8 give 80
// / 9 = 8 codes; since 8 <= 2 * 8193, the bound is 1 + 2 + ... + 8 = 36 pixels. Past that
// threshold each code is charged the longest length instead. A minCodeSize of 0 or less counts as
// 1-bit codes.
std::size_t maxLzwOutput(std::size_t dataBytes, int minCodeSize) {
  // Codes are at least minCodeSize + 1 bits wide; the i-th code after a clear stands for at
  // most i + 1 pixels, and no code for more than the dictionary's longest string.
  const std::size_t n = dataBytes * 8 / static_cast<std::size_t>(std::max(1, minCodeSize + 1));
  const std::size_t longest = 8193;
  if (n <= 2 * longest) return n * (n + 1) / 2;
  return n * longest;
}

namespace {
// Calls row(y) for the rows of an interlaced image in the order they are stored.
template <class Row> void forEachInterlacedRow(int height, Row row) {
  // A height of 5 stores rows in the order 0, 4, 2, 1, 3.
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) row(static_cast<std::size_t>(y));
}
} // namespace

// src is consumed sequentially in stored order while each row lands at its display position; both
// buffers must hold width * height bytes.
void deinterlace(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
  const std::size_t w = static_cast<std::size_t>(width);
  forEachInterlacedRow(height, [&](std::size_t y) {
    std::memcpy(dst + w * y, src, w);
    src += w;
  });
}

// The mirror of deinterlace: rows are taken from their display positions and written out
// sequentially in stored order.
void interlace(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
  const std::size_t w = static_cast<std::size_t>(width);
  forEachInterlacedRow(height, [&](std::size_t y) {
    std::memcpy(dst, src + w * y, w);
    dst += w;
  });
}

} // namespace framora::gif
