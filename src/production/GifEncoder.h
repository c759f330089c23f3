#pragma once
// The classic GIF writer: the frames as the build reduced them, optionally merged into one
// global colour map (before the file name is asked; its per-frame passes on the workers),
// each frame LZW-encoded on the workers, then written in order. Its bytes are those of
// GIFImage::SaveToFile.
#include "production/AnimationEncoder.h"

#include "codec/GIFImage.h"

namespace framora {

class ClassicGifEncoder final : public AnimationEncoder {
public:
  QString extension() const override { return QStringLiteral("gif"); }
  void prepare(GIFImage& animation, const EncodeOptions& options) override;
  void write(GIFImage& animation, const QString& path, const EncodeOptions& options) override;
};

// Every frame's image data encoded on `threads` workers (GIFImage::EncodeFrameData). A frame
// that fails is left without data, so that writing encodes it again and reports its problem
// where a sequential write would.
GIFImage::EncodedFrames EncodeFramesOnWorkers(const GIFImage& animation, int threads, const IdleHandler& idle);

} // namespace framora
