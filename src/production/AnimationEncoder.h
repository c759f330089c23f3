#pragma once
// Writing a built animation to a file. The build leaves its frames in a GIFImage: each with
// its palette and indices, its graphic control block (delay in hundredths, disposal,
// transparency) and the loop block on the first. An AnimationEncoder turns that into one file
// of its format.
//
// Adding a format that takes the build's palette frames: one class deriving from
// AnimationEncoder (its extension, what it does before the file name is known, how it writes)
// and one line in the table of AnimationEncoder.cpp. Formats that take the frames in true
// colour (the best GIF writer, WebP, APNG, MP4, WebM) derive from FrameEncoder instead
// (FrameEncoder.h).
#include "production/FramePipeline.h"

#include <QString>

#include <memory>

namespace framora {

class GIFImage;

struct EncodeOptions {
  bool optimizeColors = true;  // Optimize: one global colour map ordered by use
  int threads = 1;             // worker threads for per-frame work
  IdleHandler idle;            // called while the calling thread waits
};

class AnimationEncoder {
public:
  virtual ~AnimationEncoder() = default;
  // The extension of the files it writes, without the dot, in lower case.
  virtual QString extension() const = 0;
  // Passes over the frames that need no file name; they run before the caller is asked for
  // one, whether or not a file is then written.
  virtual void prepare(GIFImage& animation, const EncodeOptions& options) = 0;
  // Writes the file, replacing an old one only when complete. Throws on failure.
  virtual void write(GIFImage& animation, const QString& path, const EncodeOptions& options) = 0;
};

// The encoder for the extension of a file name (any case); a name of no registered format
// gets the first one, the classic GIF writer.
std::unique_ptr<AnimationEncoder> AnimationEncoderFor(const QString& fileName);

} // namespace framora
