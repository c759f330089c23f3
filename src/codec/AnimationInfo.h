#pragma once
// What an animated WebP or APNG file holds, read from its chunks without decoding a pixel:
// the canvas, the loop count and each frame's delay. (FFmpeg 5.1 cannot read animated WebP.)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace framora {

struct AnimationInfo {
  std::string format;        // "WebP" or "APNG" ("PNG" for a still PNG)
  int width = 0, height = 0;
  std::optional<int> loops;  // stored loop or play count, 0 = forever; none for a still picture
  std::vector<int> delaysMs; // one per frame (a still picture: one frame of 0 ms)
};

// nullopt when the bytes are neither WebP nor PNG; CodecError (UnrecognizedFormat, naming the
// format) when they start as one but their chunks are cut short or wrong.
std::optional<AnimationInfo> ReadAnimationInfo(const std::vector<std::uint8_t>& bytes);

} // namespace framora
