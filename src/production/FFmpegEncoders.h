#pragma once
// The FrameEncoders on FFmpeg's libavcodec/libavformat: animated WebP and APNG (true colour
// with alpha, each frame's delay in milliseconds, loop) and MP4 (H.264) and WebM (VP9) videos
// at a constant frame rate.
#include "production/FrameEncoder.h"

#include <vector>

namespace framora {

// What one format needs of FFmpeg.
struct FFmpegFormat {
  const char* extension;  // of the files written, lower case, without the dot
  const char* muxer;      // FFmpeg's container name
  const char* encoder;    // FFmpeg's encoder name
  const char* package;    // the Debian package that brings the encoder
  bool video;             // constant-rate yuv420p video; else RGBA frames with their own delays
  long long piecePixels = 0;  // WebP: pixels in one piece of the animation (see WebPPieces); 0: one piece
};

// Pieces of about 32 frames of 1920x1080: under 3 MB of encoded frames held, one frame in 32 coded twice.
FFmpegFormat WebPFormat(long long piecePixels = 1LL << 26);
FFmpegFormat ApngFormat(const char* extension);  // "apng" or "png"
FFmpegFormat Mp4Format();
FFmpegFormat WebMFormat();

std::unique_ptr<FrameEncoder> MakeFFmpegEncoder(const FFmpegFormat& format);

// A constant frame rate for frames with the given delays (ms): each frame is shown for
// `repeats[i]` periods of `periodMs`. The period is the longest that keeps every delay exactly
// when that is at least kMinimumPeriodMs; otherwise the one (>= kMinimumPeriodMs) that keeps
// each frame's end nearest to its time, the rounding error carried to the next frame; every
// frame keeps at least one period.
struct ConstantRate {
  int periodMs = 0;
  std::vector<int> repeats;
};
inline constexpr int kMinimumPeriodMs = 10;  // 100 frames per second at most
ConstantRate ConstantRateFor(const std::vector<int>& delaysMs);

} // namespace framora
