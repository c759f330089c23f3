/*
 * Reads the header facts of a WebP or PNG/APNG file (size, loop count and one delay per frame) by
 * walking its chunks, without decoding any picture. Both entry points wrap their source, a byte
 * vector or a RandomAccessFile, in a ReadBytes function, and ReadFrom picks the reader from the
 * first twelve bytes. ReadWebP and ReadPng step from chunk to chunk, read only the few leading
 * bytes they need through ChunkHead, and throw a DamagedFile CodecError through Damaged when a
 * chunk runs past its end or the result is incomplete.
 */
#include "codec/AnimationInfo.h"

#include "codec/ChunkBytes.h"
#include "codec/Error.h"
#include "codec/InputFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace framora {

namespace {

// Up to n bytes at an offset; fewer only at the end.
using ReadBytes = std::function<std::vector<std::uint8_t>(std::uint64_t offset, std::size_t n)>;

[[noreturn]] void Damaged(const char* format) {
  throw CodecError(ErrorCode::DamagedFile, {format});
}

// Little-endian value of 1 to 4 bytes, built from the last byte down: {0x34, 0x12} with bytes 2
// gives 0x1234.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The first bytes of a chunk's data that hold what is read of it.
std::vector<std::uint8_t> ChunkHead(const ReadBytes& read, std::uint64_t at, std::uint64_t size, std::size_t want) {
  // A chunk too small to hold the wanted bytes yields an empty vector, and the callers then skip
  // it instead of reading into the next chunk.
  return size < want ? std::vector<std::uint8_t>{} : read(at, want);
}

// Chunk names are four printable letters (WebP allows digits and a blank too): anything else,
// such as the zeros of a sparse file, is no chunk.
void AddFrame(AnimationInfo& info, int delayMs, const char* format) {
  // The frame count is capped at kMaxAnimationInfoFrames; one more frame counts as a damaged file
  // of the given format.
  if (info.delaysMs.size() >= kMaxAnimationInfoFrames) Damaged(format);
  info.delaysMs.push_back(delayMs);
}

AnimationInfo ReadWebP(const ReadBytes& read, std::uint64_t fileSize) {
  AnimationInfo info{"WebP", 0, 0, std::nullopt, {}};
  const std::vector<std::uint8_t> riff = read(0, 12);
  // The RIFF size leaves out the 8 bytes before it, so adding 8 gives the end offset; ReadFrom has
  // already seen 12 bytes here.
  const std::uint64_t end = std::uint64_t(Le(&riff[4], 4)) + 8;
  if (end > fileSize) Damaged("WebP");  // cut short
  bool animated = false;
  for (std::uint64_t at = 12; at + 8 <= end;) {
    const std::vector<std::uint8_t> header = read(at, 8);
    if (header.size() < 8) Damaged("WebP");
    const std::uint8_t* id = header.data();
    const std::uint64_t size = Le(&header[4], 4);
    // The loop keeps at + 8 <= end, so end - at - 8 cannot wrap below zero.
    if (size > end - at - 8 || !ChunkName(id, false)) Damaged("WebP");
    const std::uint64_t data = at + 8;
    if (!std::memcmp(id, "VP8X", 4)) {
      if (const auto d = ChunkHead(read, data, size, 10); !d.empty()) {
        // Bit 1 of the VP8X flags marks an animation; the canvas width and height are stored minus
        // one in 24 bits each.
        animated = (d[0] & 0x02) != 0;
        info.width = static_cast<int>(Le(&d[4], 3)) + 1;
        info.height = static_cast<int>(Le(&d[7], 3)) + 1;
      }
    } else if (!std::memcmp(id, "ANIM", 4)) {
      if (const auto d = ChunkHead(read, data, size, 6); !d.empty()) info.loops = Le(&d[4], 2);
    } else if (!std::memcmp(id, "ANMF", 4)) {
      if (const auto d = ChunkHead(read, data, size, 16); !d.empty()) AddFrame(info, static_cast<int>(Le(&d[12], 3)), "WebP");
    } else if (!std::memcmp(id, "VP8L", 4) && info.width == 0) {
      if (const auto d = ChunkHead(read, data, size, 5); !d.empty()) {
        const std::uint32_t bits = Le(&d[1], 4);
        info.width = static_cast<int>(bits & 0x3FFF) + 1;
        info.height = static_cast<int>((bits >> 14) & 0x3FFF) + 1;
      }
    } else if (!std::memcmp(id, "VP8 ", 4) && info.width == 0) {
      if (const auto d = ChunkHead(read, data, size, 10); !d.empty()) {
        // A lossy VP8 key frame keeps width and height in 14 bits at offsets 6 and 8, with no
        // minus one.
        info.width = static_cast<int>(Le(&d[6], 2) & 0x3FFF);
        info.height = static_cast<int>(Le(&d[8], 2) & 0x3FFF);
      }
    }
    // RIFF chunks are padded to an even length: a 5-byte chunk moves at by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  // A still WebP reports no loop count and one frame of delay 0; an animated one needs both an
  // ANIM and at least one ANMF chunk.
  if (!animated) {
    info.loops.reset();
    info.delaysMs.assign(1, 0);
  } else if (!info.loops || info.delaysMs.empty()) {
    Damaged("WebP");
  }
  if (info.width <= 0 || info.height <= 0) Damaged("WebP");
  return info;
}

AnimationInfo ReadPng(const ReadBytes& read, std::uint64_t fileSize) {
  AnimationInfo info{"PNG", 0, 0, std::nullopt, {}};
  bool sawHeader = false, sawEnd = false;
  // A PNG chunk is 4 length bytes, 4 name bytes, the data and a 4-byte CRC, hence the 12 added to
  // size; the walk stops after IEND.
  for (std::uint64_t at = 8; at + 12 <= fileSize && !sawEnd;) {
    const std::vector<std::uint8_t> header = read(at, 8);
    if (header.size() < 8) Damaged("PNG");
    const std::uint64_t size = Be32(header.data());
    const std::uint8_t* id = header.data() + 4;
    const std::uint64_t data = at + 8;
    // The loop keeps at + 12 <= fileSize, so the subtraction cannot wrap, and the check makes the
    // data and CRC fit in the file.
    if (size > fileSize - at - 12 || !ChunkName(id, true)) Damaged("PNG");
    if (!std::memcmp(id, "IHDR", 4)) {
      if (const auto d = ChunkHead(read, data, size, 8); !d.empty()) {
        // The 32-bit size is clamped to the int range, so a huge value cannot turn negative.
        info.width = static_cast<int>(std::min<std::uint32_t>(Be32(&d[0]), 0x7FFFFFFF));
        info.height = static_cast<int>(std::min<std::uint32_t>(Be32(&d[4]), 0x7FFFFFFF));
        sawHeader = true;
      }
    } else if (!std::memcmp(id, "acTL", 4)) {
      if (const auto d = ChunkHead(read, data, size, 8); !d.empty()) {
        info.format = "APNG";
        info.loops = Be32(&d[4]);
      }
    } else if (!std::memcmp(id, "fcTL", 4)) {
      if (const auto d = ChunkHead(read, data, size, 26); !d.empty()) {
        const int num = Be16(&d[20]);
        const int den = Be16(&d[22]) == 0 ? 100 : Be16(&d[22]);  // 0 means hundredths
        // num 7, den 100 gives 70 ms; num 1, den 3 gives 333.
        AddFrame(info, static_cast<int>(std::lround(num * 1000.0 / den)), "PNG");
      }
    } else if (!std::memcmp(id, "IEND", 4)) {
      sawEnd = true;
    }
    at += 12 + size;
  }
  if (!sawHeader || !sawEnd || info.width <= 0 || info.height <= 0) Damaged("PNG");
  // A PNG without acTL is a still picture with one frame of delay 0; an acTL without any fcTL is a
  // damaged APNG.
  if (info.format == "PNG") info.delaysMs.assign(1, 0);
  else if (info.delaysMs.empty()) Damaged("APNG");
  return info;
}

std::optional<AnimationInfo> ReadFrom(const ReadBytes& read, std::uint64_t size) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return AsOrigin(ErrorOrigin::PictureLoader, [&]() -> std::optional<AnimationInfo> {
    const std::vector<std::uint8_t> head = read(0, 12);
    if (head.size() >= 12 && !std::memcmp(head.data(), "RIFF", 4) && !std::memcmp(head.data() + 8, "WEBP", 4))
      return ReadWebP(read, size);
    if (head.size() >= 8 && !std::memcmp(head.data(), kPng, 8)) return ReadPng(read, size);
    // Neither signature: a format this does not read, so no info rather than an error.
    return std::nullopt;
  });
}

} // namespace

std::optional<AnimationInfo> ReadAnimationInfo(const std::vector<std::uint8_t>& bytes) {
  return ReadFrom(
      [&bytes](std::uint64_t offset, std::size_t n) {
        // Keeps the ReadBytes rule: nothing past the end, and a short read only at the end.
        if (offset >= bytes.size()) return std::vector<std::uint8_t>{};
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, bytes.size() - offset)));
      },
      bytes.size());
}

std::optional<AnimationInfo> ReadAnimationInfoFile(const std::string& path) {
  const RandomAccessFile file(path);
  return ReadFrom([&file](std::uint64_t offset, std::size_t n) { return file.read(offset, n); }, file.size());
}

} // namespace framora
