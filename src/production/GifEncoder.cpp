#include "production/GifEncoder.h"

#include <QFile>

namespace framora {

GIFImage::EncodedFrames EncodeFramesOnWorkers(const GIFImage& animation, int threads, const IdleHandler& idle) {
  GIFImage::EncodedFrames encoded(static_cast<std::size_t>(animation.Images().Count()));
  ForEachOnWorkers(
      static_cast<int>(encoded.size()), threads,
      [&](int i) {
        try {
          encoded[static_cast<std::size_t>(i)] = animation.EncodeFrameData(i);
        } catch (const CodecError&) {
        }
      },
      idle);
  return encoded;
}

void ClassicGifEncoder::prepare(GIFImage& animation, const EncodeOptions& options) {
  if (options.optimizeColors)
    animation.OptimizeColorMap([&](int count, const std::function<void(int)>& job) {
      ForEachOnWorkers(count, options.threads, job, options.idle);
    });
}

void ClassicGifEncoder::write(GIFImage& animation, const QString& path, const EncodeOptions& options) {
  const std::string target = QFile::encodeName(path).toStdString();
  if (options.threads <= 1) {
    RunWithIdle([&] { animation.SaveToFile(target); }, options.idle);
    return;
  }
  const GIFImage::EncodedFrames encoded = EncodeFramesOnWorkers(animation, options.threads, options.idle);
  RunWithIdle([&] { animation.SaveToFile(target, encoded); }, options.idle);
}

} // namespace framora
