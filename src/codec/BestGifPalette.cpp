#include "codec/BestGifPalette.h"

#include "codec/FramePreparation.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <thread>

namespace framora {

namespace {

// Below full quality a frame that stands alone takes a table of its own only from this size
// on: the table's 768 bytes are then a percent or two of what a photograph's frame takes.
constexpr std::size_t kOwnTablePixels = 256 * 192;
// A new table is taken only when it brings the frame's error below this share of the error
// under the global one, and the global one is not already this close (mean squared distance per pixel).
constexpr double kOwnTableGain = 0.6;
constexpr double kGlobalGoodEnough = 0.5;
// ... and a frame whose error under the global table is within this factor of the clip's keeps it.
constexpr double kJump = 2.0;
constexpr int kRounds = 3;  // k-means rounds
// ... and rounds over the pixels themselves for a table a frame that stands alone takes below
// full quality (photographs: about 0.05 dB more at the same bytes).
constexpr int kPixelRounds = 4;
// Dithering: share of the error passed on, in sixteenths; a pixel within this squared distance
// of its nearest entry takes it undithered and passes nothing on.
constexpr int kErrorShare = 12;
constexpr int kCloseEnough = 12;
// ... and for a frame that stands alone on a table of its own below full quality, where the coder
// carries its own error on and the table fits the frame closely: the reduction's dither is then
// mostly noise the coder must fight (photographs: 0.2 dB more at quality 90 for the same bytes).
constexpr int kAloneErrorShare = 6;
// Frames of the first pass that change less than a quarter of the canvas are kept while they
// take no more than this.
constexpr std::size_t kKeptBudget = std::size_t(256) << 20;
// A frame is nearly still when at most a third of the canvas moved farther than this RGB distance
// from the frame before (a pan over a photograph at a pixel or two a frame: a fifth to three
// tenths; a slow one: under a twentieth), and few of its pixels moved when at most a tenth did.
constexpr int kStillDistance = 16;
constexpr std::size_t kMovedShare = 3, kFewMovedShare = 10;

bool Moved(const std::uint8_t* p, const std::uint8_t* q) {
  if (p[3] != q[3]) return true;
  if (p[3] == 0) return false;
  int d2 = 0;
  for (int k = 0; k < 3; ++k) d2 += (int(p[k]) - q[k]) * (int(p[k]) - q[k]);
  return d2 > kStillDistance * kStillDistance;
}

// Serpentine Floyd–Steinberg over the rectangle r of a canvas of RGBA pixels (width cw) onto
// the entries (palette[first..], searched by the finder), with damped error; where the entry
// chosen is close to the source pixel itself, no error is passed on (flat areas stay flat).
// Transparent pixels get `transparentIndex`; pixels marked in `keep` (like `out`, the
// rectangle's; may be null) pass no error on and take their index in `previous` (the canvas's;
// may be null).
void ditherRect(const std::uint8_t* rgba, int cw, const Rect& r, const std::vector<Rgb>& entries,
                NearestColorFinder& finder, int first, int transparentIndex, const std::uint8_t* keep,
                const std::uint8_t* previous, std::uint8_t* out, int share = kErrorShare) {
  const int w = r.width;
  DiffusionRows errors(w);
  for (int y = 0; y < r.height; ++y) {
    const bool ltr = (y & 1) == 0;
    errors.NextRow();
    std::uint32_t lastColour = 0xFFFFFFFFu;
    bool lastClose = false;
    std::uint8_t lastIndex = 0;
    // The share for the next pixel stays here rather than going through the row.
    int ahead[3] = {0, 0, 0};
    for (int i = 0; i < w; ++i) {
      const int x = ltr ? i : w - 1 - i;
      const std::size_t c = static_cast<std::size_t>(r.y + y) * cw + r.x + x;
      const std::uint8_t* p = rgba + 4 * c;
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      std::uint8_t* o = out + at;
      if (keep && keep[at]) {
        if (previous) *o = previous[c];
        lastColour = 0xFFFFFFFFu;
        ahead[0] = ahead[1] = ahead[2] = 0;
        continue;
      }
      if (p[3] == 0) {
        *o = static_cast<std::uint8_t>(transparentIndex);
        ahead[0] = ahead[1] = ahead[2] = 0;
        continue;
      }
      const std::uint32_t colour = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
      if (colour == lastColour && lastClose) {  // a run of one colour close to an entry: flat stays flat
        *o = lastIndex;
        continue;
      }
      const int* arriving = errors.At(x);
      int v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::clamp(p[k] + (arriving[k] + ahead[k] + 8) / 16, 0, 255);
      const int index = finder.Find(v[0], v[1], v[2]);
      const Rgb& q = entries[static_cast<std::size_t>(index)];
      *o = static_cast<std::uint8_t>(index + first);
      const int d0 = p[0] - q.r, d1 = p[1] - q.g, d2 = p[2] - q.b;
      lastColour = colour;
      lastClose = d0 * d0 + d1 * d1 + d2 * d2 <= kCloseEnough;
      if (lastClose) {
        lastIndex = *o;
        ahead[0] = ahead[1] = ahead[2] = 0;
        continue;
      }
      // The damped error is in sixteenths already: each neighbour gets its share of it.
      const int q3[3] = {q.r, q.g, q.b};
      int behind[3], under[3], beyond[3];
      for (int k = 0; k < 3; ++k) {
        const int err = (v[k] - q3[k]) * share;
        ahead[k] = err * 7 / 16, behind[k] = err * 3 / 16, under[k] = err * 5 / 16, beyond[k] = err / 16;
      }
      errors.SpreadBelow(x, ltr ? 1 : -1, behind, under, beyond);
    }
  }
}

} // namespace

// Adds batches of colours (0xRRGGBB) to a histogram on a thread of its own, one batch after the
// other in the order they were given: the histogram comes out as if they were added in line.
class ColourCounter {
public:
  explicit ColourCounter(ColorHistogram& histogram) : histogram_(histogram), thread_([this] { run(); }) {}
  ~ColourCounter() { stop(); }
  void Add(std::vector<std::uint32_t> batch) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return queue_.size() < kBatches; });  // at most two frames' colours wait
    queue_.push_back(std::move(batch));
    ready_.notify_one();
  }
  // Waits until every batch is counted.
  void Finish() {
    stop();
    if (failure_) std::rethrow_exception(failure_);
  }

private:
  static constexpr std::size_t kBatches = 2;
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      ready_.notify_one();
    }
    thread_.join();
  }
  void run() {
    for (;;) {
      std::vector<std::uint32_t> batch;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        batch = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
      }
      try {
        if (!failure_)
          for (const std::uint32_t c : batch)
            histogram_.Add(std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
      } catch (...) {
        failure_ = std::current_exception();  // read by Finish() after the join
      }
    }
  }

  ColorHistogram& histogram_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::vector<std::uint32_t>> queue_;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: starts once the rest is in place
};

ClipAnalysis::ClipAnalysis(const BestGifOptions& options, int threads) : options_(options) {
  options_.width = std::max(1, options.width);
  options_.height = std::max(1, options.height);
  if (threads > 1) counter_ = std::make_unique<ColourCounter>(histogram_);
}

ClipAnalysis::~ClipAnalysis() = default;

bool ClipAnalysis::Add(const RgbaImage& frame) {
  const std::size_t n = static_cast<std::size_t>(options_.width) * options_.height;
  const int w = options_.width;
  const bool first = previous_.empty();
  if (first) previous_.assign(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(n * 4));
  // A frame that changes a quarter of the canvas or more is held by the build or read again, and
  // reduced on the workers; one that changes less is kept while the kept frames stay within the
  // budget.
  KeptFrame k;
  std::vector<std::uint32_t> colours;  // for the counting thread, in pixel order
  bool recording = !first;
  std::size_t changed = 0;
  const bool lossy = options_.quality < kLosslessQuality || options_.maxBytes > 0;
  std::size_t moved = 0;  // counted only where a lossy encoding may follow
  int x0 = w, x1 = -1, y0 = -1, y1 = -1;
  constexpr std::size_t kBlock = 16;  // unchanged stretches are skipped a block at a time
  std::size_t rowEnd = 0;             // of the row the last comparison covered
  const std::size_t rowPixels = static_cast<std::size_t>(w);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = frame.pixels.data() + i * 4;
    // The rest of a row that did not change is passed over with one comparison.
    if (!first && i >= rowEnd) {
      rowEnd = (i / rowPixels + 1) * rowPixels;
      if (std::memcmp(p, &previous_[i * 4], 4 * (rowEnd - i)) == 0) {
        i = rowEnd - 1;
        continue;
      }
    }
    if (!first && i % kBlock == 0 && i + kBlock <= n && std::memcmp(p, &previous_[i * 4], 4 * kBlock) == 0) {
      i += kBlock - 1;
      continue;
    }
    if (!first) {
      if (std::memcmp(p, &previous_[i * 4], 4) == 0) continue;
      if (lossy && Moved(p, &previous_[i * 4])) ++moved;
      std::memcpy(&previous_[i * 4], p, 4);  // only what changed is copied
    }
    if (p[3] == 0)
      anyClear_ = true;
    else if (counter_)
      colours.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
    else
      histogram_.Add(p[0], p[1], p[2]);
    ++changed;
    if (!recording) continue;
    if (changed * 4 >= n) {
      recording = false;
      continue;
    }
    if (!k.runs.empty() && k.runs.back().first + k.runs.back().second == i)
      ++k.runs.back().second;
    else
      k.runs.emplace_back(static_cast<std::uint32_t>(i), 1u);
    k.rgba.insert(k.rgba.end(), p, p + 4);
    const int x = int(i % static_cast<std::size_t>(w)), y = int(i / static_cast<std::size_t>(w));
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    if (y0 < 0) y0 = y;
    y1 = y;
  }
  if (!colours.empty()) counter_->Add(std::move(colours));
  const std::size_t bytes = k.rgba.size() + k.runs.size() * sizeof(k.runs[0]);
  k.kept = recording && keptBytes_ + bytes <= kKeptBudget;
  if (k.kept) {
    keptBytes_ += bytes;
    if (x1 >= 0) k.box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  } else {
    k = KeptFrame();  // frees the storage too (assigning {} would keep it for every frame)
  }
  k.mostlyNew = changed * 4 >= n * 3;
  k.nearlyStill = lossy && !first && moved * kMovedShare <= n;
  k.fewMoved = lossy && !first && moved * kFewMovedShare <= n;
  kept_.push_back(std::move(k));
  return kept_.back().kept;
}

ClipAnalysisResult ClipAnalysis::Finish() && {
  if (counter_) counter_->Finish();
  ClipAnalysisResult result;
  result.kept = std::move(kept_);
  // A clip of exactly 256 colours and nothing transparent keeps them all; its changed
  // rectangles are then drawn whole.
  const bool exact256 = histogram_.ExactColors(256).size() == 256;
  const bool reserveSlot = !(exact256 && !anyClear_);
  ClipPalette& p = result.palette;
  std::vector<Rgb> colours = BuildPalette(histogram_, reserveSlot ? 255 : 256, kRounds);
  p.baselineError = PaletteError(histogram_, colours) / std::max<double>(1.0, static_cast<double>(histogram_.Pixels()));
  if (colours.empty()) return result;
  p.entries = colours;
  if (reserveSlot) {
    p.table.push_back(Rgb{});
    p.transparent = 0;
  }
  p.table.insert(p.table.end(), colours.begin(), colours.end());
  return result;
}

FrameReducer::FrameReducer(const BestGifOptions& options, ClipPalette palette) : options_(options), palette_(std::move(palette)) {
  options_.width = std::max(1, options.width);
  options_.height = std::max(1, options.height);
}

std::unique_ptr<NearestColorFinder> FrameReducer::takeFinder() const {
  std::lock_guard lock(findersMutex_);
  if (finders_.empty()) return std::make_unique<NearestColorFinder>(palette_.entries);
  std::unique_ptr<NearestColorFinder> f = std::move(finders_.back());
  finders_.pop_back();
  return f;
}

void FrameReducer::giveBack(std::unique_ptr<NearestColorFinder> finder) const {
  std::lock_guard lock(findersMutex_);
  finders_.push_back(std::move(finder));
}

double FrameReducer::globalError(const ColorHistogram& histogram) const {
  std::unique_ptr<NearestColorFinder> finder = takeFinder();
  const double error = PaletteError(histogram, palette_.entries, *finder);
  giveBack(std::move(finder));
  return error / std::max<double>(1.0, static_cast<double>(histogram.Pixels()));
}

double FrameReducer::servedUpTo() const { return std::max(kGlobalGoodEnough, kJump * palette_.baselineError); }

bool FrameReducer::GlobalServes(const ColorHistogram& histogram, bool anyClear) const {
  return !palette_.table.empty() && (!anyClear || palette_.transparent) &&
         globalError(histogram) <= servedUpTo();
}

void FrameReducer::DitherOnGlobal(const std::uint8_t* rgba, int width, const Rect& rect, const std::uint8_t* keep,
                                  const std::uint8_t* previous, std::uint8_t* out) const {
  std::unique_ptr<NearestColorFinder> finder = takeFinder();
  ditherRect(rgba, width, rect, palette_.entries, *finder, palette_.transparent ? 1 : 0,
             palette_.transparent.value_or(0), keep, previous, out);
  giveBack(std::move(finder));
}

ReducedFrame FrameReducer::Reduce(const RgbaImage& frame, bool standsAlone) const {
  const std::size_t n = static_cast<std::size_t>(options_.width) * options_.height;
  ReducedFrame out;
  out.indices.resize(n);
  if (options_.palette == PaletteKind::Octree) {
    Bitmap bitmap(frame.width, frame.height, 24);
    bool anyClear = false;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        std::memcpy(bitmap.row(y) + 3 * x, frame.at(x, y), 3);
        anyClear |= frame.at(x, y)[3] == 0;
      }
    if (anyClear) {
      bitmap.transparent = true;
      bitmap.mask.resize(n);
      for (std::size_t i = 0; i < n; ++i) bitmap.mask[i] = frame.pixels[i * 4 + 3] == 0;
    }
    PreparedFrame prepared = PrepareFrame(bitmap);
    out.palette = std::move(prepared.Colors);
    out.indices = std::move(prepared.Pixels);
    out.transparentIndex = prepared.TransparentIndex;
    return out;
  }

  // Whether the global table serves is judged on a quarter of the pixels; a table of its own
  // is built from all of them.
  const auto gather = [&](int step, bool& anyClear) {
    ColorHistogram histogram;
    anyClear = false;
    for (int y = 0; y < frame.height; y += step)
      for (int x = 0; x < frame.width; x += step) {
        const std::uint8_t* p = frame.at(x, y);
        if (p[3] == 0)
          anyClear = true;
        else
          histogram.Add(p[0], p[1], p[2]);
      }
    return histogram;
  };
  const auto ownTable = [&](const ColorHistogram& histogram, bool fitToPixels) {
    out.palette.assign(1, Rgb{});
    std::vector<Rgb> own = BuildPalette(histogram, 255, kRounds);
    if (fitToPixels) FitToPixels(own, frame.pixels.data(), frame.pixels.size() / 4, kPixelRounds);
    out.palette.insert(out.palette.end(), own.begin(), own.end());
  };
  bool anyClear = false;
  bool useGlobal = !palette_.table.empty();
  // Below full quality the coder fits each own table to the colours it writes and matches
  // within it, so that on a frame no later one builds on (a photograph's in a slide show or a
  // pan) any nearer table of its own gives a smaller file of less error.
  const bool ownWhenNearer = standsAlone && options_.quality < kLosslessQuality &&
                             static_cast<std::size_t>(frame.width) * frame.height >= kOwnTablePixels;
  if (useGlobal) {
    const double onGlobal = globalError(gather(2, anyClear));
    // A frame the table serves about as well as the clip as a whole keeps it, and a table of
    // its own must bring a clear gain.
    if (onGlobal > (ownWhenNearer ? kGlobalGoodEnough : servedUpTo())) {
      const ColorHistogram all = gather(1, anyClear);
      const double allPixels = std::max<double>(1.0, static_cast<double>(all.Pixels()));
      ownTable(all, ownWhenNearer);
      const std::vector<Rgb> own(out.palette.begin() + 1, out.palette.end());
      useGlobal = PaletteError(all, own) / allPixels >= (ownWhenNearer ? 1.0 : kOwnTableGain) * onGlobal;
      if (useGlobal) out.palette.clear();
    }
  } else {
    ownTable(gather(1, anyClear), ownWhenNearer);
  }
  out.global = useGlobal;
  const Rect canvas{0, 0, options_.width, options_.height};
  if (useGlobal) {
    out.transparentIndex = palette_.transparent;
    DitherOnGlobal(frame.pixels.data(), options_.width, canvas, nullptr, nullptr, out.indices.data());
  } else {
    out.transparentIndex = 0;
    if (out.palette.size() == 1) out.palette.push_back(Rgb{});  // a wholly transparent frame
    const std::vector<Rgb> entries(out.palette.begin() + 1, out.palette.end());
    NearestColorFinder finder(entries);
    ditherRect(frame.pixels.data(), frame.width, canvas, entries, finder, 1, 0, nullptr, nullptr, out.indices.data(),
               ownWhenNearer ? kAloneErrorShare : kErrorShare);
  }
  return out;
}

} // namespace framora
