#include "production/BestGifEncoder.h"

#include "codec/FileReplace.h"

#include <QFile>

namespace framora {

void BestGifEncoder::begin(const FrameEncoderSettings& settings) {
  settings_ = settings;
  options_.width = settings.width;
  options_.height = settings.height;
  options_.loop = settings.loop;
  options_.loopCount = settings.loopCount;
  layout_.reset();
  reducer_.reset();
  analysis_.reset();
  if (wantsFirstPass())
    analysis_.emplace(options_);
  else
    startLayout({});
}

void BestGifEncoder::endFirstPass() {
  ClipAnalysisResult analysis = std::move(*analysis_).Finish();
  analysis_.reset();
  startLayout(std::move(analysis));
}

void BestGifEncoder::startLayout(ClipAnalysisResult analysis) {
  reducer_.emplace(options_, std::move(analysis.palette));
  layout_.emplace(*reducer_, std::move(analysis.kept));
}

namespace {
struct Reduced : FrameWork {
  explicit Reduced(ReducedFrame f) : frame(std::move(f)) {}
  ReducedFrame frame;
};
} // namespace

std::shared_ptr<FrameWork> BestGifEncoder::prepare(const Picture&, const RgbaImage& canvas) const {
  return std::make_shared<Reduced>(reducer_->Reduce(canvas));
}

void BestGifEncoder::add(EncoderFrame frame) {
  if (frame.image.pixels.empty()) {
    layout_->AddKept(frame.index, frame.delayMs);
    return;
  }
  auto* prepared = dynamic_cast<Reduced*>(frame.prepared.get());
  ReducedFrame reduced = prepared ? std::move(prepared->frame) : reducer_->Reduce(frame.image);
  layout_->Add(frame.image, std::move(reduced), frame.delayMs);
}

void BestGifEncoder::finish(const QString& path) {
  std::vector<PlacedFrame> placed = std::move(*layout_).Finish();
  layout_.reset();
  framesWritten_ = static_cast<int>(placed.size());
  const std::vector<Rgb>& table = reducer_->Palette().table;
  std::vector<std::vector<std::uint8_t>> encoded(placed.size());
  ForEachOnWorkers(static_cast<int>(placed.size()), settings_.threads, [&](int i) {
    const auto at = static_cast<std::size_t>(i);
    encoded[at] = EncodePlacedFrame(placed[at], table);
    placed[at] = {};
  }, settings_.idle);
  std::vector<std::uint8_t> bytes;
  RunWithIdle([&] { bytes = AssembleBestGif(options_, table, encoded); }, settings_.idle);
  WriteFileReplacing(QFile::encodeName(path).toStdString(), bytes);
}

} // namespace framora
