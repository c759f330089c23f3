#include "production/GifEncoder.h"

#include "codec/FileReplace.h"
#include "production/ProductionTexts.h"

#include <QFile>

#include <algorithm>

namespace framora {

namespace {
struct Prepared : FrameWork {
  explicit Prepared(PreparedFrame f) : frame(std::move(f)) {}
  PreparedFrame frame;
};
} // namespace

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

DelayRule ClassicGifEncoder::delayRule() const {
  return {10, 10, 5000, 500, prodmsg::MinimumDelay, prodmsg::MaximumDelay};
}

void ClassicGifEncoder::begin(const FrameEncoderSettings& settings) {
  settings_ = settings;
  // 0 means the largest frame's: the screen grows to every frame added.
  image_.SetWidth(settings.width);
  image_.SetHeight(settings.height);
  reduction_ = image_.Reduction();
  // With Transparent on, the picked colour is kept exact so that the graphic control block
  // finds it in every frame.
  if (settings.transparentColour) reduction_.TransparentColor = *settings.transparentColour;
  autoTransIndex_ = -1;
}

std::shared_ptr<FrameWork> ClassicGifEncoder::prepare(int, const Picture& picture, const RgbaImage& canvas) const {
  if (canvas.pixels.empty()) return std::make_shared<Prepared>(Reduce(picture));
  // An edited frame: its colours in true colour (see-through pixels keep theirs; Transparent
  // picks its colour as in any frame).
  Bitmap colours(canvas.width, canvas.height, 24);
  for (int y = 0; y < canvas.height; ++y) {
    std::uint8_t* row = colours.row(y);
    for (int x = 0; x < canvas.width; ++x) std::copy_n(canvas.at(x, y), 3, row + 3 * x);
  }
  return std::make_shared<Prepared>(PrepareFrame(colours, reduction_));
}

void ClassicGifEncoder::taken(const EncoderFrame& frame) {
  if (frame.index != 1 || !settings_.transparentColour || !backgroundIndex) return;
  GIFImage probe;  // the second frame converted on its own
  try {
    if (auto* prepared = dynamic_cast<const Prepared*>(frame.prepared.get())) probe.Add(prepared->frame);
  } catch (const std::exception&) {
  }
  autoTransIndex_ = backgroundIndex(probe);
}

void ClassicGifEncoder::add(EncoderFrame frame) {
  auto* prepared = dynamic_cast<Prepared*>(frame.prepared.get());
  AddFrame(prepared ? std::move(prepared->frame) : Reduce(*frame.picture), frame.delayMs / 10, frame.disposal);
}

GIFFrame& ClassicGifEncoder::AddFrame(PreparedFrame&& picture, int delay, int disposal) {
  GIFFrame& frame = image_.Add(std::move(picture));
  if (image_.Images().Count() == 1 && settings_.loop) GIFAppExtNSLoop::Create(frame).SetLoops(settings_.loopCount);
  // A picture with its own transparency already brought a control block; a second one would
  // leave readers to choose between two delays and two transparency settings.
  GIFGraphicControlExtension* existing = frame.GraphicControlExtension();
  GIFGraphicControlExtension& gce = existing ? *existing : GIFGraphicControlExtension::Create(frame);
  gce.SetDelay(delay);
  gce.SetDisposal(disposal >= 1 && disposal <= 3 ? disposal : 0);
  if (settings_.transparentColour) {
    try {
      gce.SetTransparentColor(*settings_.transparentColour);
    } catch (const std::exception&) {
      gce.SetTransparentColorIndex(autoTransIndex_ & 0xFF);
    }
    gce.SetTransparent(true);
  }
  return frame;
}

void ClassicGifEncoder::endFrames() {
  if (optimize_)
    image_.OptimizeColorMap([&](int count, const std::function<void(int)>& job) {
      ForEachOnWorkers(count, settings_.threads, job, settings_.idle);
    });
}

void ClassicGifEncoder::finish(const QString& path) {
  // The file is written last, on this thread, so that a build stopped while idling writes nothing.
  const std::string target = QFile::encodeName(path).toStdString();
  std::vector<std::uint8_t> bytes;
  if (settings_.threads <= 1) {
    RunWithIdle([&] { bytes = image_.SaveToBytes(); }, settings_.idle);
  } else {
    const GIFImage::EncodedFrames encoded = EncodeFramesOnWorkers(image_, settings_.threads, settings_.idle);
    RunWithIdle([&] { bytes = image_.SaveToBytes(encoded); }, settings_.idle);
  }
  WriteFileReplacing(target, bytes);
}

} // namespace framora
