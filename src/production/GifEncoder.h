#pragma once
// The classic GIF writer as a frame encoder. It takes each picture as loaded, not on a
// canvas (unless the build edits the pictures: then the edited canvas in true colour): its reduction (the image's settings, the Transparent colour kept exact) runs on the
// build's workers, the logical screen grows to the largest frame, and each frame gets the
// build's loop, delay (in hundredths), disposal and transparency. Optimize (one global colour
// map) runs before the file name is asked; each frame is LZW-encoded on the workers, then
// written in order. Its bytes are those of GIFImage::SaveToFile.
#include "production/FrameEncoder.h"

#include "codec/GIFImage.h"

#include <functional>

namespace framora {

class ClassicGifEncoder final : public FrameEncoder {
public:
  explicit ClassicGifEncoder(bool optimize) : optimize_(optimize) {}
  QString extension() const override { return QStringLiteral("gif"); }
  bool onCanvas() const override { return false; }
  DelayRule delayRule() const override;
  void begin(const FrameEncoderSettings& settings) override;
  std::shared_ptr<FrameWork> prepare(int index, const Picture& picture, const RgbaImage& canvas) const override;
  void taken(const EncoderFrame& frame) override;
  void add(EncoderFrame frame) override;
  void endFrames() override;
  void finish(const QString& path) override;
  int framesWritten() const override { return image_.Images().Count(); }

  // The frames built so far.
  GIFImage& Image() { return image_; }
  // A frame reduced as the build reduces its frames.
  PreparedFrame Reduce(const Picture& picture) const { return PrepareFrame(picture.Bitmap(), reduction_); }
  // Adds one frame with the build's loop, delay (hundredths), disposal and transparency rules.
  GIFFrame& AddFrame(PreparedFrame&& picture, int delay, int disposal);
  // With Transparent: the second frame's background index (DetectBackgroundIndex), the index
  // used when the picked colour is in no frame's palette.
  int AutoTransIndex() const { return autoTransIndex_; }
  std::function<int(const GIFImage&)> backgroundIndex;

private:
  bool optimize_;
  FrameEncoderSettings settings_;
  ReductionSettings reduction_ = GIFImage().Reduction();
  GIFImage image_;
  int autoTransIndex_ = -1;
};

// Every frame's image data encoded on `threads` workers (GIFImage::EncodeFrameData). A frame
// that fails is left without data, so that writing encodes it again and reports its problem
// where a sequential write would.
GIFImage::EncodedFrames EncodeFramesOnWorkers(const GIFImage& animation, int threads, const IdleHandler& idle);

} // namespace framora
