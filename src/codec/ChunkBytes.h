#pragma once
// What readers of chunked files (PNG, RIFF) share: big-endian numbers and chunk names.
#include <algorithm>
#include <cstdint>

namespace framora {

inline std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Four letters (lettersOnly, as PNG names them), or letters, digits and spaces (as RIFF does).
inline bool ChunkName(const std::uint8_t* id, bool lettersOnly) {
  return std::all_of(id, id + 4, [lettersOnly](std::uint8_t c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter || (!lettersOnly && ((c >= '0' && c <= '9') || c == ' '));
  });
}

} // namespace framora
