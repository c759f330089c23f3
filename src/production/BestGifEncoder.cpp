#include "production/BestGifEncoder.h"

#include "codec/FileReplace.h"
#include "codec/GifBlocks.h"
#include "production/ScratchFile.h"
#include "platform/TextFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <map>

namespace framora {

BestGifEncoder::BestGifEncoder(const BestGifOptions& options) : options_(options) {}
BestGifEncoder::~BestGifEncoder() = default;

void BestGifEncoder::begin(const FrameEncoderSettings& settings) {
  settings_ = settings;
  framesWritten_ = 0;
  jobs_.reset();
  shown_.reset();
  encoded_.reset();
  if (options_.maxBytes <= 0) {
    encoded_ = std::make_unique<ScratchFile>(QStringLiteral("frames"));
    jobs_.emplace(settings.threads, settings.idle);
  }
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
  shown_.emplace(newShown());
}

namespace {
struct Reduced : FrameWork {
  explicit Reduced(ReducedFrame f) : frame(std::move(f)) {}
  ReducedFrame frame;
};
struct KeptReduced : FrameWork {
  explicit KeptReduced(KeptReduction r) : reduction(std::move(r)) {}
  KeptReduction reduction;
};
} // namespace

std::shared_ptr<FrameWork> BestGifEncoder::prepare(const Picture&, const RgbaImage& canvas) const {
  return std::make_shared<Reduced>(reducer_->Reduce(canvas));
}

std::shared_ptr<FrameWork> BestGifEncoder::prepareKept(int index) const {
  return std::make_shared<KeptReduced>(layout_->ReduceKept(index));
}

void BestGifEncoder::add(EncoderFrame frame) {
  if (frame.image.pixels.empty()) {
    const auto* prepared = dynamic_cast<const KeptReduced*>(frame.prepared.get());
    layout_->AddKept(frame.index, frame.delayMs, prepared ? &prepared->reduction : nullptr);
  } else {
    auto* prepared = dynamic_cast<Reduced*>(frame.prepared.get());
    ReducedFrame reduced = prepared ? std::move(prepared->frame) : reducer_->Reduce(frame.image);
    layout_->Add(frame.image, std::move(reduced), frame.delayMs);
  }
  if (encoded_) encodeFinished(false);
}

void BestGifEncoder::encodeFinished(bool last) {
  std::vector<PlacedFrame> done = last ? std::move(*layout_).Finish() : layout_->TakeFinished();
  const auto append = [&](Encoded e) {
    encoded_->Append(e.bytes.data(), e.bytes.size());
    shown_->Add(e.frame, e.written);
    ++framesWritten_;
  };
  const std::vector<Rgb>& table = reducer_->Palette().table;
  for (PlacedFrame& f : done)
    jobs_->Add(
        [&table, frame = std::move(f), quality = options_.quality]() mutable {
          Encoded e;
          e.bytes = EncodePlacedFrame(frame, table, quality, &e.written);
          e.frame = std::move(frame);
          return e;
        },
        append);
  if (last) jobs_->Finish(append);
}

std::vector<std::vector<std::uint8_t>> BestGifEncoder::encodeFrames(const std::vector<PlacedFrame>& placed, int quality,
                                                                    int every, ShownColours* shown) const {
  const std::vector<Rgb>& table = reducer_->Palette().table;
  std::vector<std::vector<std::uint8_t>> encoded((placed.size() + std::size_t(every) - 1) / std::size_t(every));
  // What the frames wrote goes to `shown` in order, a few frames for each worker at a time.
  const std::size_t chunk = shown ? 2 * static_cast<std::size_t>(std::max(1, settings_.threads)) : encoded.size();
  std::vector<std::vector<std::uint8_t>> written(shown ? chunk : 0);
  for (std::size_t first = 0; first < encoded.size(); first += chunk) {
    const std::size_t n = std::min(chunk, encoded.size() - first);
    ForEachOnWorkers(static_cast<int>(n), settings_.threads, [&](int j) {
      const std::size_t i = first + std::size_t(j);
      encoded[i] = EncodePlacedFrame(placed[i * std::size_t(every)], table, quality, shown ? &written[std::size_t(j)] : nullptr);
    }, settings_.idle);
    for (std::size_t j = 0; shown && j < n; ++j) shown->Add(placed[(first + j) * std::size_t(every)], written[j]);
  }
  return encoded;
}

ShownColours BestGifEncoder::newShown() const {
  return ShownColours(options_.width, options_.height, reducer_->Palette().table, reducer_->Palette().transparent);
}

std::vector<Rgb> BestGifEncoder::tableFor(const ShownColours& shown) const {
  return FittedTable(reducer_->Palette().table, shown.Fit(), reducer_->Palette().transparent);
}

std::vector<std::uint8_t> BestGifEncoder::assemble(const std::vector<std::vector<std::uint8_t>>& encoded,
                                                   const ShownColours& shown) const {
  std::vector<std::uint8_t> bytes;
  RunWithIdle([&] { bytes = AssembleBestGif(options_, tableFor(shown), encoded); }, settings_.idle);
  return bytes;
}

namespace {
std::uint64_t Total(const std::vector<std::vector<std::uint8_t>>& encoded) {
  std::uint64_t n = 0;
  for (const auto& e : encoded) n += e.size();
  return n;
}
} // namespace

// The highest quality whose file fits. The frames are reduced and laid out once; only the
// encoding runs again. A bisection on a few frames' sizes, scaled to the whole clip,
// chooses the quality the whole clip is then encoded at; the scale is corrected by what that
// gives until it fits.
std::vector<std::uint8_t> BestGifEncoder::fitted(std::vector<PlacedFrame>& placed) const {
  const std::uint64_t limit = options_.maxBytes;
  const int top = std::clamp(options_.quality, 0, kLosslessQuality);
  ShownColours shown = newShown();
  std::vector<std::vector<std::uint8_t>> encoded = encodeFrames(placed, top, 1, &shown);
  std::vector<std::uint8_t> bytes = assemble(encoded, shown);
  if (bytes.size() <= limit) return bytes;
  // A step of this much quality is too small to see; fewer encodings instead.
  constexpr int kStep = 4;
  constexpr double kFirstAim = 0.97;
  // About six frames spread over the clip stand for it.
  const int every = std::max(1, static_cast<int>(placed.size() / 6));
  std::map<int, std::uint64_t> sampled;
  const auto sample = [&](int q) {
    auto [it, added] = sampled.try_emplace(q, 0);
    if (added) it->second = Total(encodeFrames(placed, q, every));
    return it->second;
  };
  // Whole-clip bytes over sampled bytes, as last measured; the header and table stay apart.
  const std::uint64_t fixed = bytes.size() - Total(encoded);
  for (std::size_t i = 0; i < encoded.size(); i += std::size_t(every)) sampled[top] += encoded[i].size();
  double scale = double(Total(encoded)) / double(std::max<std::uint64_t>(1, sampled[top]));
  int high = top;  // does not fit
  int tried = top;
  for (int round = 0; round < 4; ++round) {
    int low = 0;
    // The first aim leaves a little room, so that one whole encoding usually settles it.
    const double aim = (round == 0 ? kFirstAim : 1.0) * double(limit);
    const auto estimate = [&](int q) { return double(fixed) + scale * double(sample(q)); };
    if (estimate(0) <= aim) {
      while (high - low > kStep) {
        const int mid = (low + high) / 2;
        (estimate(mid) <= aim ? low : high) = mid;
      }
    }
    shown = newShown();
    encoded = encodeFrames(placed, low, 1, &shown);
    bytes = assemble(encoded, shown);
    tried = low;
    if (bytes.size() <= limit) return bytes;
    if (low == 0) break;
    high = low;
    scale = double(Total(encoded)) / double(std::max<std::uint64_t>(1, sample(low)));
  }
  if (tried != 0) {
    shown = newShown();
    bytes = assemble(encodeFrames(placed, 0, 1, &shown), shown);
    if (bytes.size() <= limit) return bytes;
  }
  // The size falls about as the number of pixels: the side scaled by the root of the ratio.
  const int percent = static_cast<int>(std::floor(100 * std::sqrt(double(limit) / double(bytes.size()))));
  throw FileError(QStringLiteral("The GIF does not fit in %1 bytes: even at quality 0 it takes %2 bytes. "
                                 "Scale the frames to about %3 % of their width and height, or use fewer "
                                 "frames. Nothing was written.")
                      .arg(limit).arg(bytes.size()).arg(percent),
                  QStringLiteral("Das GIF passt nicht in %1 Bytes: selbst mit Qualität 0 braucht es %2 Bytes. "
                                 "Verkleinern Sie die Bilder auf etwa %3 % ihrer Breite und Höhe, oder nehmen "
                                 "Sie weniger Bilder. Es wurde nichts geschrieben.")
                      .arg(limit).arg(bytes.size()).arg(percent));
}

void BestGifEncoder::finish(const QString& path) {
  if (encoded_) {
    encodeFinished(true);
    layout_.reset();
    const std::vector<std::uint8_t> head = BestGifHead(options_, tableFor(*shown_));
    std::vector<std::uint8_t> tail;
    gif::PutTrailer(tail);
    const int from = encoded_->fd();
    WriteFileReplacing(QFile::encodeName(path).toStdString(), [&](int to) {
      return WriteAllBytes(to, head.data(), head.size()) && CopyFileContents(from, to) &&
             WriteAllBytes(to, tail.data(), tail.size());
    });
    encoded_.reset();
    return;
  }
  std::vector<PlacedFrame> placed = std::move(*layout_).Finish();
  layout_.reset();
  framesWritten_ = static_cast<int>(placed.size());
  WriteFileReplacing(QFile::encodeName(path).toStdString(), fitted(placed));
}

} // namespace framora
