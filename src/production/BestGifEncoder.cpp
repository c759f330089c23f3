/*
 * Writes a GIF from true-colour frames. A reducer maps each frame onto a palette, a layout places
 * the reduced frames, and the placed frames are encoded into a scratch file; the head and trailer
 * are added around that file when the GIF is written. begin must come first. When wantsFirstPass()
 * holds there, endFirstPass must run before prepare or add, because only startLayout creates the
 * reducer and layout they use. Without a size limit, a job queue encodes frames as the layout
 * completes them; with maxBytes set, placed frames are kept in a second scratch file so that fit
 * can encode them again at lower qualities.
 */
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

// Resets all per-file state, so one encoder can write several files in turn. placedAt_ starts as
// {0}: entry i is where placed frame i starts in the placed file, and the last entry is the file's
// end.
void BestGifEncoder::begin(const FrameEncoderSettings& settings) {
  settings_ = settings;
  framesWritten_ = 0;
  jobs_.reset();
  shown_.reset();
  encoded_ = std::make_unique<ScratchFile>(QStringLiteral("frames"));
  placed_.reset();
  placedAt_.assign(1, 0);
  // placed_ stays null without a limit, and add and finish test it to choose their path; the job
  // queue exists only in that case.
  if (options_.maxBytes > 0)
    placed_ = std::make_unique<ScratchFile>(QStringLiteral("placed"));
  else
    jobs_.emplace(settings.threads, settings.idle);
  // Size and loop come from the frame settings and override those given to the constructor;
  // BestGifHead and newShown read them from options_.
  options_.width = settings.width;
  options_.height = settings.height;
  options_.loop = settings.loop;
  options_.loopCount = settings.loopCount;
  layout_.reset();
  reducer_.reset();
  analysis_.reset();
  // Without a first pass, the layout starts at once with a default-constructed analysis.
  if (wantsFirstPass())
    analysis_.emplace(options_, settings.threads);
  else
    startLayout({});
}

// The analysis is moved out before analysis_ is reset; its palette then seeds the reducer.
void BestGifEncoder::endFirstPass() {
  ClipAnalysisResult analysis = std::move(*analysis_).Finish();
  analysis_.reset();
  startLayout(std::move(analysis));
}

// Order matters: the layout is built from *reducer_, and shown_ reads the reducer's palette, so
// the reducer is emplaced first.
void BestGifEncoder::startLayout(ClipAnalysisResult analysis) {
  reducer_.emplace(options_, std::move(analysis.palette));
  layout_.emplace(*reducer_, std::move(analysis.kept));
  shown_.emplace(newShown(options_.quality));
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

// Runs ahead of add and is const, so it only reduces the canvas, passing
// layout_->StandsAlone(index); add picks up the result.
std::shared_ptr<FrameWork> BestGifEncoder::prepare(int index, const Picture&, const RgbaImage& canvas) const {
  return std::make_shared<Reduced>(reducer_->Reduce(canvas, layout_->StandsAlone(index)));
}

std::shared_ptr<FrameWork> BestGifEncoder::prepareKept(int index) const {
  // A frame the clip's table does not serve is reduced whole: better here, read again, than on
  // the thread that lays the frames out.
  KeptReduction reduction = layout_->ReduceKept(index);
  // With a null result, add passes nullptr to AddKept.
  if (!reduction.serves) return nullptr;
  return std::make_shared<KeptReduced>(std::move(reduction));
}

void BestGifEncoder::add(EncoderFrame frame) {
  // An empty image marks a kept frame, and only its index, delay and any prepared reduction go to
  // the layout.
  if (frame.image.pixels.empty()) {
    const auto* prepared = dynamic_cast<const KeptReduced*>(frame.prepared.get());
    layout_->AddKept(frame.index, frame.delayMs, prepared ? &prepared->reduction : nullptr);
  } else {
    // The cast fails when nothing was prepared or the work is of another type; the frame is then
    // reduced here, on the calling thread.
    auto* prepared = dynamic_cast<Reduced*>(frame.prepared.get());
    ReducedFrame reduced =
        prepared ? std::move(prepared->frame) : reducer_->Reduce(frame.image, layout_->StandsAlone(frame.index));
    layout_->Add(frame.image, std::move(reduced), frame.delayMs);
  }
  // Frames the layout has completed leave it now, either stored for fit or queued for encoding.
  if (placed_)
    placeFinished(layout_->TakeFinished());
  else
    encodeFinished(false);
}

void BestGifEncoder::encodeFinished(bool last) {
  // On the last call, Finish empties the layout; before that, only frames already completed are
  // taken.
  std::vector<PlacedFrame> done = last ? std::move(*layout_).Finish() : layout_->TakeFinished();
  // For each finished job, what shown_->Add returns becomes the frame's bytes, which are appended
  // to the frames file and counted.
  const auto append = [&](Encoded e) {
    e.bytes = shown_->Add(std::move(e.frame), std::move(e.bytes), std::move(e.written));
    encoded_->Append(e.bytes.data(), e.bytes.size());
    ++framesWritten_;
  };
  const std::vector<Rgb>& table = reducer_->Palette().table;
  for (PlacedFrame& f : done)
    jobs_->Add(
        [&table, frame = std::move(f), quality = options_.quality]() mutable {
          Encoded e;
          // When EncodedInOrder holds, the job leaves the bytes empty, and the frame's bytes are
          // what shown_->Add returns in append.
          if (!EncodedInOrder(frame, quality)) e.bytes = EncodePlacedFrame(frame, table, quality, &e.written);
          e.frame = std::move(frame);
          return e;
        },
        append);
  if (last) jobs_->Finish(append);
}

// Encodes frames 0, every, 2·every, … below count. E.g. count 10 and every 3 give four results,
// for frames 0, 3, 6 and 9. frame(i) supplies placed frame i, so the caller decides where frames
// come from.
std::vector<std::vector<std::uint8_t>> BestGifEncoder::encodeFrames(
    std::size_t count, const std::function<PlacedFrame(std::size_t)>& frame, int quality, int every,
    ShownColours* shown) const {
  const std::vector<Rgb>& table = reducer_->Palette().table;
  std::vector<std::vector<std::uint8_t>> encoded((count + std::size_t(every) - 1) / std::size_t(every));
  // What the frames wrote goes to `shown` in order, a few frames for each worker at a time.
  const std::size_t chunk = shown ? 2 * static_cast<std::size_t>(std::max(1, settings_.threads)) : encoded.size();
  std::vector<PlacedFrame> frames(shown ? chunk : 0);
  std::vector<std::vector<std::uint8_t>> written(shown ? chunk : 0);
  for (std::size_t first = 0; first < encoded.size(); first += chunk) {
    const std::size_t n = std::min(chunk, encoded.size() - first);
    ForEachOnWorkers(static_cast<int>(n), settings_.threads, [&](int j) {
      const std::size_t i = first + std::size_t(j);
      PlacedFrame f = frame(i * std::size_t(every));
      // Without shown, every frame is encoded here. With shown, frames for which EncodedInOrder
      // holds are left empty and take their bytes from shown->Add below.
      if (!shown || !EncodedInOrder(f, quality))
        encoded[i] = EncodePlacedFrame(f, table, quality, shown ? &written[std::size_t(j)] : nullptr);
      // Worker j touches only slot j of frames and written, so no two workers share a slot.
      if (shown) frames[std::size_t(j)] = std::move(f);
    }, settings_.idle);
    for (std::size_t j = 0; shown && j < n; ++j)
      encoded[first + j] = shown->Add(std::move(frames[j]), std::move(encoded[first + j]), std::move(written[j]));
  }
  return encoded;
}

ShownColours BestGifEncoder::newShown(int quality) const {
  return ShownColours(options_.width, options_.height, reducer_->Palette().table, reducer_->Palette().transparent,
                      quality);
}

std::vector<Rgb> BestGifEncoder::tableFor(const ShownColours& shown) const {
  return FittedTable(reducer_->Palette().table, shown.Fit(), reducer_->Palette().transparent);
}

namespace {
// A placed frame in the scratch file: these fields, then its palette, drawn, unchanged, source and before.
enum Field { kX, kY, kWidth, kHeight, kDisposal, kDelay, kGlobal, kTransparent, kFewUnchanged, kMostlyUnchanged,
             kLasting, kNearlyStill, kFewMoved, kPaletteSize, kDrawnSize, kUnchangedSize, kSourceSize, kBeforeSize, kFields };
// Palettes are copied as raw bytes, so Rgb must be exactly its three channels, with no padding.
static_assert(sizeof(Rgb) == 3);

template <typename T>
void PutBytes(ScratchFile& file, const std::vector<T>& v) {
  // An empty vector writes nothing; placedFrame reads a length of 0 and skips it the same way.
  if (!v.empty()) file.Append(reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T));
}

template <typename T>
void GetBytes(const ScratchFile& file, std::vector<T>& v, std::int64_t count, off_t& at) {
  v.resize(static_cast<std::size_t>(count));
  if (v.empty()) return;
  // Reads at offset at and moves at past the bytes read, so successive calls walk one record's
  // arrays in order.
  file.Read(reinterpret_cast<std::uint8_t*>(v.data()), v.size() * sizeof(T), at);
  at += static_cast<off_t>(v.size() * sizeof(T));
}
} // namespace

void BestGifEncoder::placeFinished(const std::vector<PlacedFrame>& frames) {
  for (const PlacedFrame& f : frames) {
    // A missing transparentIndex is stored as -1, flags as 0 or 1, and array lengths in elements,
    // not bytes.
    const std::int64_t fields[kFields] = {
        f.rect.x, f.rect.y, f.rect.width, f.rect.height, f.disposal, f.delay, f.global,
        f.transparentIndex ? *f.transparentIndex : -1, f.fewUnchanged, f.mostlyUnchanged, f.lasting, f.nearlyStill,
        f.fewMoved, std::int64_t(f.palette.size()), std::int64_t(f.drawn.size()), std::int64_t(f.unchanged.size()),
        std::int64_t(f.source.size()), std::int64_t(f.before.size())};
    placed_->Append(reinterpret_cast<const std::uint8_t*>(fields), sizeof fields);
    PutBytes(*placed_, f.palette);
    PutBytes(*placed_, f.drawn);
    PutBytes(*placed_, f.unchanged);
    PutBytes(*placed_, f.source);
    PutBytes(*placed_, f.before);
    // The next record starts after the fields and arrays. drawn, unchanged and source are counted
    // at one byte per element and before at four, which matches what PutBytes wrote only while
    // those element sizes hold.
    placedAt_.push_back(placedAt_.back() + static_cast<off_t>(sizeof fields + f.palette.size() * sizeof(Rgb) +
                                                              f.drawn.size() + f.unchanged.size() + f.source.size() +
                                                              f.before.size() * sizeof(std::uint32_t)));
  }
}

PlacedFrame BestGifEncoder::placedFrame(std::size_t index) const {
  std::int64_t fields[kFields];
  // placedAt_[index] is where the record starts; the arrays are read back in the order they were
  // written.
  off_t at = placedAt_[index];
  placed_->Read(reinterpret_cast<std::uint8_t*>(fields), sizeof fields, at);
  at += static_cast<off_t>(sizeof fields);
  PlacedFrame f;
  f.rect = {int(fields[kX]), int(fields[kY]), int(fields[kWidth]), int(fields[kHeight])};
  f.disposal = int(fields[kDisposal]);
  f.delay = int(fields[kDelay]);
  f.global = fields[kGlobal] != 0;
  if (fields[kTransparent] >= 0) f.transparentIndex = static_cast<std::uint8_t>(fields[kTransparent]);
  f.fewUnchanged = fields[kFewUnchanged] != 0;
  f.mostlyUnchanged = fields[kMostlyUnchanged] != 0;
  f.lasting = fields[kLasting] != 0;
  f.nearlyStill = fields[kNearlyStill] != 0;
  f.fewMoved = fields[kFewMoved] != 0;
  GetBytes(*placed_, f.palette, fields[kPaletteSize], at);
  GetBytes(*placed_, f.drawn, fields[kDrawnSize], at);
  GetBytes(*placed_, f.unchanged, fields[kUnchangedSize], at);
  GetBytes(*placed_, f.source, fields[kSourceSize], at);
  GetBytes(*placed_, f.before, fields[kBeforeSize], at);
  return f;
}

// Rewrites the frames file at one quality: it is truncated, shown_ starts anew, and placed frames
// are read back in batches of twice the thread count. Returns each frame's byte size in order, for
// fit to sum.
std::vector<std::uint64_t> BestGifEncoder::encodePlaced(int quality) {
  encoded_->Truncate();
  shown_.emplace(newShown(quality));
  std::vector<std::uint64_t> sizes;
  // Two frames for each worker at a time.
  const std::size_t batch = 2 * static_cast<std::size_t>(std::max(1, settings_.threads));
  for (std::size_t first = 0; first < placedCount(); first += batch) {
    const std::size_t n = std::min(batch, placedCount() - first);
    for (const std::vector<std::uint8_t>& e :
         encodeFrames(n, [&](std::size_t i) { return placedFrame(first + i); }, quality, 1, &*shown_)) {
      encoded_->Append(e.data(), e.size());
      sizes.push_back(e.size());
    }
  }
  return sizes;
}

namespace {
std::uint64_t Total(const std::vector<std::uint64_t>& sizes) {
  std::uint64_t n = 0;
  for (std::uint64_t s : sizes) n += s;
  return n;
}
} // namespace

// The highest quality whose file fits. The frames are reduced and laid out once; only the
// encoding runs again. A bisection on a few frames' sizes, scaled to the whole clip,
// chooses the quality the whole clip is then encoded at; the scale is corrected by what that
// gives until it fits.
void BestGifEncoder::fit() {
  const std::uint64_t limit = options_.maxBytes;
  // top is the requested quality clamped to 0..kLosslessQuality. If the first full encoding at top
  // fits, fit returns at once.
  const int top = std::clamp(options_.quality, 0, kLosslessQuality);
  // The head and the trailer.
  const std::uint64_t fixed = BestGifHead(options_, reducer_->Palette().table).size() + 1;
  std::vector<std::uint64_t> sizes = encodePlaced(top);
  std::uint64_t bytes = fixed + Total(sizes);
  if (bytes <= limit) return;
  // A step of this much quality is too small to see; fewer encodings instead.
  constexpr int kStep = 4;
  constexpr double kFirstAim = 0.97;
  // About six frames spread over the clip stand for it.
  const int every = std::max(1, static_cast<int>(placedCount() / 6));
  std::map<int, std::uint64_t> sampled;
  // sample(q) encodes the sampled frames at q without shown colours and caches their total, so
  // each quality is sampled at most once.
  const auto sample = [&](int q) {
    auto [it, added] = sampled.try_emplace(q, 0);
    if (added) {
      for (const auto& e : encodeFrames(placedCount(), [&](std::size_t i) { return placedFrame(i); }, q, every))
        it->second += e.size();
    }
    return it->second;
  };
  // Whole-clip bytes over sampled bytes, as last measured; the header and table stay apart.
  for (std::size_t i = 0; i < sizes.size(); i += std::size_t(every)) sampled[top] += sizes[i];
  double scale = double(Total(sizes)) / double(std::max<std::uint64_t>(1, sampled[top]));
  int high = top;  // does not fit
  int tried = top;
  // At most four rounds; each bisects and then encodes the whole clip once.
  for (int round = 0; round < 4; ++round) {
    int low = 0;
    // The first aim leaves a little room, so that one whole encoding usually settles it.
    const double aim = (round == 0 ? kFirstAim : 1.0) * double(limit);
    const auto estimate = [&](int q) { return double(fixed) + scale * double(sample(q)); };
    // If even quality 0 is estimated too large, the bisection is skipped and quality 0 is encoded.
    // Otherwise low moves up only on a fitting estimate and high down only on one that does not,
    // and low is kept. E.g. with 0..80 and estimates that fit up to 65, the mids 40, 60, 70, 65
    // and 67 end at low 65, high 67.
    if (estimate(0) <= aim) {
      while (high - low > kStep) {
        const int mid = (low + high) / 2;
        (estimate(mid) <= aim ? low : high) = mid;
      }
    }
    sizes = encodePlaced(low);
    bytes = fixed + Total(sizes);
    tried = low;
    if (bytes <= limit) return;
    // Quality 0 was encoded whole and is still too large, so no lower quality is left.
    if (low == 0) break;
    high = low;
    // The next round bisects below low, with the scale corrected by the real total at low over its
    // sample, taken from the cache or encoded now.
    scale = double(Total(sizes)) / double(std::max<std::uint64_t>(1, sample(low)));
  }
  // Rounds that never reached 0 leave quality 0 one full try before giving up.
  if (tried != 0) {
    bytes = fixed + Total(encodePlaced(0));
    if (bytes <= limit) return;
  }
  // The size falls about as the number of pixels: the side scaled by the root of the ratio.
  const int percent = static_cast<int>(std::floor(100 * std::sqrt(double(limit) / double(bytes))));
  throw FileError(QStringLiteral("The GIF does not fit in %1 bytes: even at quality 0 it takes %2 bytes. "
                                 "Scale the frames to about %3 % of their width and height, or use fewer "
                                 "frames. Nothing was written.")
                      .arg(limit).arg(bytes).arg(percent),
                  QStringLiteral("Das GIF passt nicht in %1 Bytes: selbst mit Qualität 0 braucht es %2 Bytes. "
                                 "Verkleinern Sie die Bilder auf etwa %3 % ihrer Breite und Höhe, oder nehmen "
                                 "Sie weniger Bilder. Es wurde nichts geschrieben.")
                      .arg(limit).arg(bytes).arg(percent));
}

void BestGifEncoder::finish(const QString& path) {
  // With a limit, the rest of the layout is placed, fit leaves the frames file and shown_ at the
  // quality that fits, and the placed file is dropped. If fit throws, no file is written.
  if (placed_) {
    placeFinished(std::move(*layout_).Finish());
    layout_.reset();
    framesWritten_ = static_cast<int>(placedCount());
    fit();
    placed_.reset();
  } else {
    // Without a limit, the last frames are queued and the queue finished, so every frame is in the
    // frames file before the head is built.
    encodeFinished(true);
    layout_.reset();
  }
  // The head's table comes from tableFor(*shown_), so it is built only now that every frame has
  // passed through shown_.
  const std::vector<std::uint8_t> head = BestGifHead(options_, tableFor(*shown_));
  std::vector<std::uint8_t> tail;
  gif::PutTrailer(tail);
  const int from = encoded_->fd();
  // The file is the head, then the encoded frames copied from the scratch file's descriptor, then
  // the trailer; the callback returns false if any of the three writes fails.
  WriteFileReplacing(QFile::encodeName(path).toStdString(), [&](int to) {
    return WriteAllBytes(to, head.data(), head.size()) && CopyFileContents(from, to) &&
           WriteAllBytes(to, tail.data(), tail.size());
  });
  encoded_.reset();
}

} // namespace framora
