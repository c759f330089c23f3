#include "production/BestGifEncoder.h"

#include "codec/FileReplace.h"

#include <QFile>

namespace framora {

void BestGifEncoder::begin(const FrameEncoderSettings& settings) {
  settings_ = settings;
  BestGifOptions options = options_;
  options.width = settings.width;
  options.height = settings.height;
  options.loop = settings.loop;
  options.loopCount = settings.loopCount;
  writer_ = std::make_unique<BestGifWriter>(options);
}

bool BestGifEncoder::wantsFirstPass() const { return writer_->NeedsAnalysis(); }

void BestGifEncoder::add(EncoderFrame frame) {
  if (frame.image.pixels.empty()) {
    writer_->AddKept(frame.index, frame.delayMs);
    return;
  }
  ReducedFrame reduced = frame.prepared.has_value() ? std::any_cast<ReducedFrame&&>(std::move(frame.prepared))
                                                    : writer_->Reduce(frame.image);
  writer_->Add(frame.image, std::move(reduced), frame.delayMs);
}

void BestGifEncoder::finish(const QString& path) {
  writer_->Finish();
  ForEachOnWorkers(writer_->FrameCount(), settings_.threads, [&](int i) { writer_->EncodeFrame(i); }, settings_.idle);
  std::vector<std::uint8_t> bytes;
  RunWithIdle([&] { bytes = writer_->Bytes(); }, settings_.idle);
  WriteFileReplacing(QFile::encodeName(path).toStdString(), bytes);
}

} // namespace framora
