#pragma once
// GIF's variable-length-code LZW compression.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framora {

// Appends the compressed pixels to `out` as data sub-blocks (a length byte and up to 255
// bytes each; all but the last full), without the minimum code size byte before them and
// without the terminating zero block. minCodeSize is 2..8. A pixel not below colorLimit
// throws CodecError ColorNotInMap.
void LzwEncode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, int colorLimit,
               std::vector<std::uint8_t>& out);

// Packs codes LSB first and cuts the bytes into sub-blocks, as LzwEncode writes them.
class LzwCodeWriter {
public:
  explicit LzwCodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void Put(int code, int width) {
    acc_ |= static_cast<std::uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      Byte(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  void Finish() {
    if (bits_ > 0) Byte(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
    if (fill_ > 0) Flush();
  }

private:
  void Byte(std::uint8_t b) {
    block_[fill_++] = b;
    if (fill_ == 255) Flush();
  }
  void Flush() {
    out_.push_back(static_cast<std::uint8_t>(fill_));
    out_.insert(out_.end(), block_, block_ + fill_);
    fill_ = 0;
  }

  std::vector<std::uint8_t>& out_;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
  std::uint8_t block_[255];
  int fill_ = 0;
};

} // namespace framora
