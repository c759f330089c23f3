#pragma once
// What an animated WebP or APNG file holds, read from its chunks without decoding a pixel:
// the canvas, the loop count and each frame's delay. (FFmpeg 5.1 cannot read animated WebP.)
// Only chunk headers and the few chunks that hold these facts are read, so a file of any size
// costs a few bytes of memory per frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace framora {

struct AnimationInfo {
  std::string format;                  // "WebP" or "APNG" ("PNG" for a still PNG)
  int width = 0, height = 0;
  std::optional<std::uint32_t> loops;  // stored loop or play count, 0 = forever; none for a still picture
  std::vector<int> delaysMs;           // one per frame (a still picture: one frame of 0 ms)
};

// More frames than this is no file a person made; the reader stops with an error.
inline constexpr std::size_t kMaxAnimationInfoFrames = std::size_t{1} << 20;

// nullopt when the bytes are neither WebP nor PNG; CodecError (UnrecognizedFormat, naming the
// format) when they start as one but their chunks are cut short or wrong.
std::optional<AnimationInfo> ReadAnimationInfo(const std::vector<std::uint8_t>& bytes);
// The same from a file, reading only what it needs. CodecFileError when it cannot be opened
// or is not a regular file.
std::optional<AnimationInfo> ReadAnimationInfoFile(const std::string& path);

} // namespace framora
