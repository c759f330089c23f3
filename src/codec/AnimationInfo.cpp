#include "codec/AnimationInfo.h"

#include "codec/Error.h"

#include <cmath>
#include <cstring>

namespace framora {

namespace {

[[noreturn]] void Damaged(const char* format) {
  throw CodecError(ErrorCode::UnrecognizedFormat, {Detail(std::string("damaged ") + format + " file")},
                   Language::English);
}

std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

AnimationInfo ReadWebP(const std::vector<std::uint8_t>& b) {
  AnimationInfo info{"WebP", 0, 0, std::nullopt, {}};
  const std::size_t end = std::size_t(Le(&b[4], 4)) + 8;
  if (end > b.size()) Damaged("WebP");  // cut short
  bool animated = false;
  for (std::size_t at = 12; at + 8 <= end;) {
    const std::uint8_t* id = b.data() + at;
    const std::size_t size = Le(&b[at + 4], 4);
    const std::uint8_t* data = b.data() + at + 8;  // may be the end: read only when size allows
    if (size > end - at - 8) Damaged("WebP");
    if (!std::memcmp(id, "VP8X", 4) && size >= 10) {
      animated = (data[0] & 0x02) != 0;
      info.width = static_cast<int>(Le(data + 4, 3)) + 1;
      info.height = static_cast<int>(Le(data + 7, 3)) + 1;
    } else if (!std::memcmp(id, "ANIM", 4) && size >= 6) {
      info.loops = static_cast<int>(Le(data + 4, 2));
    } else if (!std::memcmp(id, "ANMF", 4) && size >= 16) {
      info.delaysMs.push_back(static_cast<int>(Le(data + 12, 3)));
    } else if (!std::memcmp(id, "VP8L", 4) && size >= 5 && info.width == 0) {
      const std::uint32_t bits = Le(data + 1, 4);
      info.width = static_cast<int>(bits & 0x3FFF) + 1;
      info.height = static_cast<int>((bits >> 14) & 0x3FFF) + 1;
    } else if (!std::memcmp(id, "VP8 ", 4) && size >= 10 && info.width == 0) {
      info.width = static_cast<int>(Le(data + 6, 2) & 0x3FFF);
      info.height = static_cast<int>(Le(data + 8, 2) & 0x3FFF);
    }
    at += 8 + size + (size & 1);
  }
  if (!animated) {
    info.loops.reset();
    info.delaysMs.assign(1, 0);
  } else if (!info.loops || info.delaysMs.empty()) {
    Damaged("WebP");
  }
  if (info.width <= 0 || info.height <= 0) Damaged("WebP");
  return info;
}

AnimationInfo ReadPng(const std::vector<std::uint8_t>& b) {
  AnimationInfo info{"PNG", 0, 0, std::nullopt, {}};
  bool sawHeader = false, sawEnd = false;
  for (std::size_t at = 8; at + 12 <= b.size() && !sawEnd;) {
    const std::size_t size = Be32(&b[at]);
    const std::uint8_t* id = b.data() + at + 4;
    const std::uint8_t* data = b.data() + at + 8;
    if (size > b.size() - at - 12) Damaged("PNG");
    if (!std::memcmp(id, "IHDR", 4) && size >= 8) {
      info.width = static_cast<int>(Be32(data));
      info.height = static_cast<int>(Be32(data + 4));
      sawHeader = true;
    } else if (!std::memcmp(id, "acTL", 4) && size >= 8) {
      info.format = "APNG";
      info.loops = static_cast<int>(Be32(data + 4));
    } else if (!std::memcmp(id, "fcTL", 4) && size >= 26) {
      const int num = Be16(data + 20);
      const int den = Be16(data + 22) == 0 ? 100 : Be16(data + 22);  // 0 means hundredths
      info.delaysMs.push_back(static_cast<int>(std::lround(num * 1000.0 / den)));
    } else if (!std::memcmp(id, "IEND", 4)) {
      sawEnd = true;
    }
    at += 12 + size;
  }
  if (!sawHeader || !sawEnd || info.width <= 0 || info.height <= 0) Damaged("PNG");
  if (info.format == "PNG") info.delaysMs.assign(1, 0);
  else if (info.delaysMs.empty()) Damaged("APNG");
  return info;
}

} // namespace

std::optional<AnimationInfo> ReadAnimationInfo(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 12 && !std::memcmp(bytes.data(), "RIFF", 4) && !std::memcmp(bytes.data() + 8, "WEBP", 4))
    return ReadWebP(bytes);
  if (bytes.size() >= 8 && !std::memcmp(bytes.data(), kPng, 8)) return ReadPng(bytes);
  return std::nullopt;
}

} // namespace framora
