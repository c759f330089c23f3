#include "codec/BestGif.h"

#include "codec/Ditherer.h"
#include "codec/FramePreparation.h"
#include "codec/LzwEncoder.h"
#include "codec/PaletteBuilder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace framora {

namespace {

// A canvas pixel as shown: 0 for transparent, else 0xFF000000 | RGB.
using Shown = std::uint32_t;
constexpr Shown kClear = 0;
Shown shownOf(const Rgb& c) { return 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }
Shown shownOf(const std::uint8_t* rgba) {
  return rgba[3] == 0 ? kClear : 0xFF000000u | (std::uint32_t(rgba[0]) << 16) | (std::uint32_t(rgba[1]) << 8) | rgba[2];
}

// A new table is taken only when it brings the frame's error below this share of the error
// under the global one, and the global one is not already this close (mean squared distance per pixel).
constexpr double kOwnTableGain = 0.6;
constexpr double kGlobalGoodEnough = 0.5;
// ... and a frame whose error under the global table is within this factor of the clip's keeps it.
constexpr double kJump = 2.0;
constexpr int kRounds = 3;  // k-means rounds
// Dithering: share of the error passed on, in sixteenths; a pixel within this squared distance
// of its nearest entry takes it undithered and passes nothing on.
constexpr int kErrorShare = 12;
constexpr int kCloseEnough = 12;
// The transparent-unchanged variant of a frame is tried when at least this share of its
// rectangle is unchanged.
constexpr double kUnchangedWorthTrying = 0.02;

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The bounding rectangle of the pixels of `area` (canvas width w) for which differs(index) holds.
Rect boundsIn(const Rect& area, int w, const auto& differs) {
  int x0 = area.left + area.width, y0 = area.top + area.height, x1 = -1, y1 = -1;
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x)
      if (differs(static_cast<std::size_t>(y) * w + x)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int l = std::min(a.left, b.left), t = std::min(a.top, b.top);
  return {l, t, std::max(a.left + a.width, b.left + b.width) - l, std::max(a.top + a.height, b.top + b.height) - t};
}

int tableBits(std::size_t entries) {
  int bits = 1;
  while ((std::size_t(1) << bits) < entries) ++bits;
  return bits;
}

// Serpentine Floyd–Steinberg over the rectangle r of a canvas of RGBA pixels (width cw) onto
// the entries (palette[first..], searched by the finder), with damped error; where the entry
// chosen is close to the source pixel itself, no error is passed on (flat areas stay flat). Transparent pixels get `transparentIndex`;
// pixels marked in `keep` (like `out`, the rectangle's; may be null) keep their index in
// `previous` (the canvas's) and pass no error on. `out` holds the rectangle's indices.
void ditherRect(const std::uint8_t* rgba, int cw, const Rect& r, const std::vector<Rgb>& entries,
                NearestColorFinder& finder, int first, int transparentIndex, const std::uint8_t* keep,
                const std::uint8_t* previous, std::uint8_t* out) {
  const int w = r.width;
  std::vector<int> errA(static_cast<std::size_t>(w + 2) * 3, 0), errB(errA.size(), 0);
  for (int y = 0; y < r.height; ++y) {
    const bool ltr = (y & 1) == 0;
    std::vector<int>& cur = (y & 1) ? errB : errA;  // error arriving in this row (sixteenths)
    std::vector<int>& next = (y & 1) ? errA : errB;
    std::fill(next.begin(), next.end(), 0);
    std::uint32_t lastColour = 0xFFFFFFFFu;
    bool lastClose = false;
    std::uint8_t lastIndex = 0;
    for (int i = 0; i < w; ++i) {
      const int x = ltr ? i : w - 1 - i;
      const std::size_t c = static_cast<std::size_t>(r.top + y) * cw + r.left + x;
      const std::uint8_t* p = rgba + 4 * c;
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      std::uint8_t* o = out + at;
      const std::size_t e = static_cast<std::size_t>(x + 1) * 3;
      if (keep && keep[at]) {
        *o = previous[c];
        lastColour = 0xFFFFFFFFu;
        continue;
      }
      if (p[3] == 0) {
        *o = static_cast<std::uint8_t>(transparentIndex);
        continue;
      }
      const std::uint32_t colour = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
      if (colour == lastColour && lastClose) {  // a run of one colour close to an entry: flat stays flat
        *o = lastIndex;
        continue;
      }
      int v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::clamp(p[k] + (cur[e + k] + 8) / 16, 0, 255);
      const int index = finder.Find(v[0], v[1], v[2]);
      const Rgb& q2 = entries[static_cast<std::size_t>(index)];
      *o = static_cast<std::uint8_t>(index + first);
      const int d0 = p[0] - q2.r, d1 = p[1] - q2.g, d2 = p[2] - q2.b;
      lastColour = colour;
      lastClose = d0 * d0 + d1 * d1 + d2 * d2 <= kCloseEnough;
      if (lastClose) {
        lastIndex = *o;
        continue;
      }
      const int err[3] = {(v[0] - q2.r) * kErrorShare, (v[1] - q2.g) * kErrorShare, (v[2] - q2.b) * kErrorShare};
      const int ahead = ltr ? 3 : -3;
      for (int k = 0; k < 3; ++k) {
        // 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below; err is in sixteenths already.
        cur[e + ahead + k] += err[k] * 7 / 16;
        next[e - ahead + k] += err[k] * 3 / 16;
        next[e + k] += err[k] * 5 / 16;
        next[e + ahead + k] += err[k] / 16;
      }
    }
  }
}

} // namespace

struct BestGifWriter::State {
  BestGifOptions options;
  bool reserveSlot = true;      // entry 0 of every best table is transparent
  ColorHistogram analysis;
  std::vector<std::uint8_t> analysedPrev;  // the source of the frame analysed last
  bool analysedClear = false;  // some frame has transparent pixels
  std::vector<Rgb> global;      // entry 0 reserved when reserveSlot
  std::vector<Rgb> globalEntries;  // the colours of the global table (without the reserved entry)
  int globalTransparent = -1;
  double baselineError = 0;     // the clip's error per pixel under the global table

  // Frames that change little are kept from the first pass as the pixels that changed, so that
  // they need not be read again; bounded in memory.
  struct Kept {
    bool kept = false;
    Rect box;                                           // around the changed pixels
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // changed pixels: first, count
    std::vector<std::uint8_t> rgba;                     // their source, run after run
  };
  std::vector<Kept> kept;
  std::size_t keptBytes = 0;

  // Searches in the global table keep what they learn from frame to frame; one per thread at a time.
  mutable std::mutex findersMutex;
  mutable std::vector<std::unique_ptr<NearestColorFinder>> finders;
  std::unique_ptr<NearestColorFinder> takeGlobalFinder() const {
    std::lock_guard lock(findersMutex);
    if (finders.empty()) return std::make_unique<NearestColorFinder>(globalEntries);
    std::unique_ptr<NearestColorFinder> f = std::move(finders.back());
    finders.pop_back();
    return f;
  }
  void giveBackGlobalFinder(std::unique_ptr<NearestColorFinder> f) const {
    std::lock_guard lock(findersMutex);
    finders.push_back(std::move(f));
  }

  struct Frame {
    Rect rect;
    int disposal = 1;
    int delay = 0;              // hundredths
    bool global = false;
    std::vector<Rgb> palette;   // own table (when not global)
    int transparentIndex = -1;  // entry for transparent pixels (of the table, or appended)
    // The rectangle's indices, and which of its pixels show what was there before (these may
    // be written as the transparent index instead).
    std::vector<std::uint8_t> drawn, unchanged;
    bool mostlyUnchanged = false;
    std::vector<std::uint8_t> data;          // encoded image block from the descriptor on
    bool encoded = false;
  };
  std::vector<Frame> frames;

  // The last frame added, on the whole canvas: its source, its indices and what it shows.
  bool started = false;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> indices;
  std::vector<Shown> target;
  bool lastGlobal = false;
  // It waits as the pending frame until the next one chooses its disposal; `before` is what is
  // shown before it is drawn.
  bool pending = false;
  Frame next;
  int nextDelayMs = 0;
  std::vector<Shown> before;

  long long elapsedMs = 0, writtenHundredths = 0;
  bool finished = false;

  std::size_t pixels() const { return static_cast<std::size_t>(options.width) * options.height; }
  Rect canvas() const { return {0, 0, options.width, options.height}; }
  const std::vector<Rgb>& paletteOf(const Frame& f) const { return f.global ? global : f.palette; }
  void cut(Frame& f);
  void flushPending(const Rect& region, const std::vector<Shown>* shown);
  void layout(const Rect& region, const std::vector<std::uint8_t>& regionIndices, bool onGlobal,
              std::vector<Rgb> palette, int transparentIndex, int delayMs);
};

BestGifWriter::BestGifWriter(const BestGifOptions& options) : s_(std::make_unique<State>()) {
  s_->options = options;
  s_->options.width = std::max(1, options.width);
  s_->options.height = std::max(1, options.height);
}
BestGifWriter::~BestGifWriter() = default;

bool BestGifWriter::NeedsAnalysis() const { return s_->options.palette == PaletteKind::Best; }

void BestGifWriter::Analyse(const RgbaImage& frame) {
  State& s = *s_;
  const std::size_t n = s.pixels();
  const int w = s.options.width;
  const bool first = s.analysedPrev.empty();
  if (first) s.analysedPrev.assign(n * 4, 0);
  // A frame that changes a quarter of the canvas or more is read again and reduced on the
  // workers; one that changes less is kept while the kept frames stay within the budget.
  constexpr std::size_t kKeptBudget = std::size_t(256) << 20;
  State::Kept k;
  bool recording = !first;
  std::size_t changed = 0;
  int x0 = w, x1 = -1, y0 = -1, y1 = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = frame.pixels.data() + i * 4;
    if (!first && std::memcmp(p, &s.analysedPrev[i * 4], 4) == 0) continue;
    if (p[3] == 0)
      s.analysedClear = true;
    else
      s.analysis.Add(p[0], p[1], p[2]);
    if (!recording) continue;
    if (++changed * 4 >= n) {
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
  std::memcpy(s.analysedPrev.data(), frame.pixels.data(), n * 4);
  const std::size_t bytes = k.rgba.size() + k.runs.size() * sizeof(k.runs[0]);
  k.kept = recording && s.keptBytes + bytes <= kKeptBudget;
  if (k.kept) {
    s.keptBytes += bytes;
    if (x1 >= 0) k.box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  } else {
    k.runs = {};
    k.rgba = {};
  }
  s.kept.push_back(std::move(k));
}

bool BestGifWriter::Kept(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < s_->kept.size() && s_->kept[static_cast<std::size_t>(index)].kept;
}

void BestGifWriter::EndAnalysis() {
  State& s = *s_;
  s.analysedPrev = {};
  // A clip of exactly 256 colours and nothing transparent keeps them all; its changed
  // rectangles are then drawn whole.
  const bool exact256 = s.analysis.ExactColors(256).size() == 256;
  s.reserveSlot = !(exact256 && !s.analysedClear);
  std::vector<Rgb> colours = BuildPalette(s.analysis, s.reserveSlot ? 255 : 256, kRounds);
  s.baselineError = PaletteError(s.analysis, colours) / std::max<double>(1.0, static_cast<double>(s.analysis.Pixels()));
  s.analysis = ColorHistogram();
  if (colours.empty()) return;
  s.globalEntries = colours;
  if (s.reserveSlot) {
    s.global.push_back(Rgb{});
    s.globalTransparent = 0;
  }
  s.global.insert(s.global.end(), colours.begin(), colours.end());
}

ReducedFrame BestGifWriter::Reduce(const RgbaImage& frame) const {
  const State& s = *s_;
  ReducedFrame out;
  out.indices.resize(s.pixels());
  if (s.options.palette == PaletteKind::Octree) {
    Bitmap bitmap(frame.width, frame.height, 24);
    bool anyClear = false;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        std::memcpy(bitmap.row(y) + 3 * x, frame.at(x, y), 3);
        anyClear |= frame.at(x, y)[3] == 0;
      }
    if (anyClear) {
      bitmap.transparent = true;
      bitmap.mask.resize(s.pixels());
      for (std::size_t i = 0; i < s.pixels(); ++i) bitmap.mask[i] = frame.pixels[i * 4 + 3] == 0;
    }
    PreparedFrame prepared = PrepareFrame(bitmap);
    out.palette = std::move(prepared.Colors);
    out.indices = std::move(prepared.Pixels);
    if (prepared.TransparentIndex) out.transparentIndex = *prepared.TransparentIndex;
    return out;
  }

  const int first = s.reserveSlot ? 1 : 0;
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
  const auto ownTable = [&](const ColorHistogram& histogram) {
    out.palette.assign(1, Rgb{});
    const std::vector<Rgb> own = BuildPalette(histogram, 255, kRounds);
    out.palette.insert(out.palette.end(), own.begin(), own.end());
  };
  bool anyClear = false;
  bool useGlobal = !s.global.empty();
  if (useGlobal) {
    const ColorHistogram sample = gather(2, anyClear);
    const double pixels = std::max<double>(1.0, static_cast<double>(sample.Pixels()));
    const double globalError = PaletteError(sample, s.globalEntries) / pixels;
    // A frame the table serves about as well as the clip as a whole keeps it.
    if (globalError > std::max(kGlobalGoodEnough, kJump * s.baselineError)) {
      const ColorHistogram all = gather(1, anyClear);
      const double allPixels = std::max<double>(1.0, static_cast<double>(all.Pixels()));
      ownTable(all);
      const std::vector<Rgb> own(out.palette.begin() + 1, out.palette.end());
      useGlobal = PaletteError(all, own) / allPixels >= kOwnTableGain * globalError;
      if (useGlobal) out.palette.clear();
    }
  } else {
    ownTable(gather(1, anyClear));
  }
  out.global = useGlobal;
  if (useGlobal) {
    out.transparentIndex = s.globalTransparent;
    std::unique_ptr<NearestColorFinder> finder = s.takeGlobalFinder();
    ditherRect(frame.pixels.data(), frame.width, s.canvas(), s.globalEntries, *finder, first,
               std::max(0, s.globalTransparent), nullptr, nullptr, out.indices.data());
    s.giveBackGlobalFinder(std::move(finder));
  } else {
    out.transparentIndex = 0;
    if (out.palette.size() == 1) out.palette.push_back(Rgb{});  // a wholly transparent frame
    const std::vector<Rgb> entries(out.palette.begin() + 1, out.palette.end());
    NearestColorFinder finder(entries);
    ditherRect(frame.pixels.data(), frame.width, s.canvas(), entries, finder, 1, 0, nullptr, nullptr, out.indices.data());
  }
  return out;
}

void BestGifWriter::State::cut(Frame& f) {
  const int w = options.width;
  const Rect r = f.rect;
  const std::size_t area = static_cast<std::size_t>(r.width) * r.height;
  const auto unchangedAt = [&](std::size_t c) { return target[c] == before[c] && target[c] != kClear; };
  f.drawn.resize(area);
  std::size_t unchanged = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::size_t c = static_cast<std::size_t>(r.top + y) * w + r.left + x;
      f.drawn[static_cast<std::size_t>(y) * r.width + x] = indices[c];
      unchanged += unchangedAt(c);
    }
  // A table with room for a transparent entry lets unchanged pixels be left out.
  int key = f.transparentIndex;
  if (key < 0 && options.shrink && unchanged > 0 && !f.global && f.palette.size() < 256) {
    key = static_cast<int>(f.palette.size());
    f.palette.push_back(Rgb{});
  }
  if (!options.shrink || key < 0 || static_cast<double>(unchanged) < kUnchangedWorthTrying * static_cast<double>(area))
    return;
  f.unchanged.resize(area);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      f.unchanged[static_cast<std::size_t>(y) * r.width + x] =
          unchangedAt(static_cast<std::size_t>(r.top + y) * w + r.left + x);
  f.transparentIndex = key;
  f.mostlyUnchanged = 2 * unchanged > area;
}

// The pending frame gets its disposal from what the following frame shows in `region` (`shown`,
// region-sized; nullptr: no frame follows) and is cut; `before` becomes what the following frame
// is drawn over.
void BestGifWriter::State::flushPending(const Rect& region, const std::vector<Shown>* shown) {
  if (!pending) return;
  const int w = options.width;
  Frame& f = next;
  f.disposal = 1;
  if (shown) {
    // Pixels the next frame shows transparent where this one shows a colour: only restoring
    // this frame's area to the background clears them.
    const Rect clear = boundsIn(region, w, [&](std::size_t c) {
      const std::size_t o = (c / w - region.top) * static_cast<std::size_t>(region.width) + c % w - region.left;
      return (*shown)[o] == kClear && target[c] != kClear;
    });
    if (!clear.empty()) {
      f.disposal = 2;
      f.rect = unite(f.rect, clear);
    }
  }
  // Elapsed time in whole hundredths, never more than the real time.
  elapsedMs += nextDelayMs;
  const long long until = elapsedMs / 10;
  f.delay = static_cast<int>(std::min<long long>(65535, until - writtenHundredths));
  writtenHundredths += f.delay;
  cut(f);
  // What is shown once the frame has been drawn (and disposed of) differs from what was shown
  // before it only inside its rectangle.
  for (int y = f.rect.top; y < f.rect.top + f.rect.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w + f.rect.left;
    if (f.disposal == 2)
      std::fill_n(before.begin() + static_cast<std::ptrdiff_t>(row), f.rect.width, kClear);
    else
      std::copy_n(target.begin() + static_cast<std::ptrdiff_t>(row), f.rect.width, before.begin() + static_cast<std::ptrdiff_t>(row));
  }
  frames.push_back(std::move(f));
  pending = false;
}

// A frame that differs from the last one only inside `region`, where it has `regionIndices`.
void BestGifWriter::State::layout(const Rect& region, const std::vector<std::uint8_t>& regionIndices, bool onGlobal,
                                  std::vector<Rgb> palette, int transparentIndex, int delayMs) {
  const int w = options.width;
  const std::vector<Rgb>& table = onGlobal ? global : palette;
  std::vector<Shown> shown(regionIndices.size());
  bool changes = !pending;
  for (int y = 0; y < region.height; ++y)
    for (int x = 0; x < region.width; ++x) {
      const std::size_t o = static_cast<std::size_t>(y) * region.width + x;
      const int idx = regionIndices[o];
      shown[o] = idx == transparentIndex ? kClear : shownOf(table[static_cast<std::size_t>(idx)]);
      changes = changes || shown[o] != target[static_cast<std::size_t>(region.top + y) * w + region.left + x];
    }
  if (!changes && options.shrink) {
    nextDelayMs += delayMs;  // nothing changed: the frame before shows longer
    return;
  }
  flushPending(region, &shown);
  Rect touched = region;
  if (!frames.empty() && frames.back().disposal == 2) touched = unite(touched, frames.back().rect);
  for (int y = 0; y < region.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(region.top + y) * w + region.left;
    std::copy_n(regionIndices.begin() + static_cast<std::ptrdiff_t>(y) * region.width, region.width,
                indices.begin() + static_cast<std::ptrdiff_t>(row));
    std::copy_n(shown.begin() + static_cast<std::ptrdiff_t>(y) * region.width, region.width,
                target.begin() + static_cast<std::ptrdiff_t>(row));
  }
  lastGlobal = onGlobal;

  Frame f;
  f.global = onGlobal;
  f.palette = std::move(palette);
  f.transparentIndex = transparentIndex;
  if (options.shrink && !frames.empty()) {
    f.rect = boundsIn(touched, w, [&](std::size_t c) { return target[c] != before[c]; });
    if (f.rect.empty()) f.rect = {0, 0, 1, 1};
  } else {
    f.rect = canvas();
  }
  next = std::move(f);
  nextDelayMs = delayMs;
  pending = true;
}

void BestGifWriter::Add(const RgbaImage& frame, ReducedFrame reduced, int delayMs) {
  State& s = *s_;
  const std::size_t n = s.pixels();
  const int w = s.options.width;
  if (!s.started) {
    s.started = true;
    s.source.assign(n * 4, 0);
    s.indices.assign(n, 0);
    s.target.assign(n, kClear);
    s.before.assign(n, kClear);
  }
  // On the same table, a pixel whose source did not change keeps its index: no crawling noise,
  // and only the area that changed is laid out again.
  Rect region = s.canvas();
  std::vector<std::uint8_t> regionIndices;
  if (reduced.global && s.lastGlobal && (s.pending || !s.frames.empty())) {
    const auto same = [&](std::size_t c) { return std::memcmp(&frame.pixels[4 * c], &s.source[4 * c], 4) == 0; };
    region = boundsIn(s.canvas(), w, [&](std::size_t c) { return !same(c); });
    regionIndices.resize(static_cast<std::size_t>(region.width) * region.height);
    for (int y = 0; y < region.height; ++y)
      for (int x = 0; x < region.width; ++x) {
        const std::size_t c = static_cast<std::size_t>(region.top + y) * w + region.left + x;
        regionIndices[static_cast<std::size_t>(y) * region.width + x] = same(c) ? s.indices[c] : reduced.indices[c];
      }
  } else {
    regionIndices = std::move(reduced.indices);
  }
  std::memcpy(s.source.data(), frame.pixels.data(), n * 4);
  s.layout(region, regionIndices, reduced.global, std::move(reduced.palette), reduced.transparentIndex, delayMs);
}

void BestGifWriter::AddKept(int index, int delayMs) {
  State& s = *s_;
  const State::Kept& k = s.kept.at(static_cast<std::size_t>(index));
  const int w = s.options.width;
  const Rect region = k.box;
  // The changed pixels go into the source; what they replace is kept in case the frame has to
  // be reduced whole after all.
  std::vector<std::uint8_t> replaced(k.rgba.size());
  std::vector<std::uint8_t> keep(static_cast<std::size_t>(region.width) * region.height, 1);
  ColorHistogram histogram;
  bool anyClear = false;
  std::size_t at = 0;
  for (const auto& [firstPixel, count] : k.runs)
    for (std::uint32_t i = firstPixel; i < firstPixel + count; ++i, at += 4) {
      std::uint8_t* p = &s.source[4 * std::size_t(i)];
      std::memcpy(&replaced[at], p, 4);
      std::memcpy(p, &k.rgba[at], 4);
      keep[(i / w - region.top) * static_cast<std::size_t>(region.width) + i % w - region.left] = 0;
      if (p[3] == 0)
        anyClear = true;
      else
        histogram.Add(p[0], p[1], p[2]);
    }
  const double pixels = std::max<double>(1.0, static_cast<double>(histogram.Pixels()));
  const bool globalServes = s.lastGlobal && !s.global.empty() && (!anyClear || s.globalTransparent >= 0) &&
                            PaletteError(histogram, s.globalEntries) / pixels <=
                                std::max(kGlobalGoodEnough, kJump * s.baselineError);
  if (!globalServes) {
    RgbaImage frame(s.options.width, s.options.height);
    frame.pixels = s.source;
    at = 0;
    for (const auto& [firstPixel, count] : k.runs)
      for (std::uint32_t i = firstPixel; i < firstPixel + count; ++i, at += 4)
        std::memcpy(&s.source[4 * std::size_t(i)], &replaced[at], 4);
    Add(frame, Reduce(frame), delayMs);
    return;
  }
  std::vector<std::uint8_t> regionIndices(keep.size());
  if (!region.empty()) {
    std::unique_ptr<NearestColorFinder> finder = s.takeGlobalFinder();
    ditherRect(s.source.data(), w, region, s.globalEntries, *finder, s.reserveSlot ? 1 : 0,
               std::max(0, s.globalTransparent), keep.data(), s.indices.data(), regionIndices.data());
    s.giveBackGlobalFinder(std::move(finder));
  }
  s.layout(region, regionIndices, true, {}, s.globalTransparent, delayMs);
}

void BestGifWriter::Finish() {
  State& s = *s_;
  if (s.finished) return;
  s.flushPending(Rect{}, nullptr);
  s.finished = true;
  s.source = {};
  s.indices = {};
  s.target = {};
  s.before = {};
  s.kept = {};
}

int BestGifWriter::FrameCount() const { return static_cast<int>(s_->frames.size()); }

void BestGifWriter::EncodeFrame(int index) {
  State& s = *s_;
  State::Frame& f = s.frames[static_cast<std::size_t>(index)];
  if (f.encoded) return;
  const std::vector<Rgb>& table = s.paletteOf(f);
  const int bits = tableBits(std::max<std::size_t>(2, table.size()));
  // The code size need only cover the indices the frame uses: the common colours come first
  // in every table, so a frame of few colours gets shorter codes.
  int codeSize = 0;
  std::vector<std::uint8_t> best;
  bool keyed = false;
  const auto consider = [&](const std::vector<std::uint8_t>& px, bool usesKey) {
    const int size = std::max(2, tableBits(static_cast<std::size_t>(*std::max_element(px.begin(), px.end())) + 1));
    std::vector<std::uint8_t> out;
    LzwEncode(px.data(), px.size(), size, 1 << size, out);
    if (best.empty() || out.size() < best.size()) {
      best = std::move(out);
      codeSize = size;
      keyed = usesKey;
    }
  };
  // Where most of the rectangle is unchanged, drawing it all never wins: that one is not tried.
  if (f.unchanged.empty() || !f.mostlyUnchanged) consider(f.drawn, false);
  if (!f.unchanged.empty()) {
    std::vector<std::uint8_t> withKey = f.drawn;
    for (std::size_t i = 0; i < withKey.size(); ++i)
      if (f.unchanged[i]) withKey[i] = static_cast<std::uint8_t>(f.transparentIndex);
    consider(withKey, true);
  }
  const bool anyClear = f.transparentIndex >= 0 &&
                        (keyed || std::find(f.drawn.begin(), f.drawn.end(), f.transparentIndex) != f.drawn.end());
  std::vector<std::uint8_t>& d = f.data;
  const auto put16 = [&](int v) {
    d.push_back(static_cast<std::uint8_t>(v & 0xFF));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  d = {0x21, 0xF9, 0x04,
       static_cast<std::uint8_t>((f.disposal << 2) | (anyClear ? 1 : 0))};
  put16(f.delay);
  d.push_back(static_cast<std::uint8_t>(anyClear ? f.transparentIndex : 0));
  d.push_back(0);
  d.push_back(0x2C);
  put16(f.rect.left);
  put16(f.rect.top);
  put16(f.rect.width);
  put16(f.rect.height);
  if (f.global) {
    d.push_back(0);
  } else {
    d.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    for (std::size_t i = 0; i < (std::size_t(1) << bits); ++i) {
      const Rgb c = i < table.size() ? table[i] : Rgb{};
      d.insert(d.end(), {c.r, c.g, c.b});
    }
  }
  d.push_back(static_cast<std::uint8_t>(codeSize));
  d.insert(d.end(), best.begin(), best.end());
  d.push_back(0);
  f.drawn = {};
  f.unchanged = {};
  f.encoded = true;
}

std::vector<std::uint8_t> BestGifWriter::Bytes() {
  State& s = *s_;
  Finish();
  for (int i = 0; i < FrameCount(); ++i) EncodeFrame(i);
  std::vector<std::uint8_t> d = {'G', 'I', 'F', '8', '9', 'a'};
  const auto put16 = [&](int v) {
    d.push_back(static_cast<std::uint8_t>(v & 0xFF));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(s.options.width);
  put16(s.options.height);
  const bool hasGlobal = !s.global.empty();
  const int bits = tableBits(std::max<std::size_t>(2, s.global.size()));
  d.push_back(static_cast<std::uint8_t>(hasGlobal ? 0x80 | 0x70 | (bits - 1) : 0x70));
  d.push_back(0);
  d.push_back(0);
  if (hasGlobal)
    for (std::size_t i = 0; i < (std::size_t(1) << bits); ++i) {
      const Rgb c = i < s.global.size() ? s.global[i] : Rgb{};
      d.insert(d.end(), {c.r, c.g, c.b});
    }
  if (s.options.loop) {
    const auto count = static_cast<std::uint16_t>(s.options.loopCount);
    const std::uint8_t app[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01,
                                static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8), 0x00};
    d.insert(d.end(), std::begin(app), std::end(app));
  }
  for (const State::Frame& f : s.frames) d.insert(d.end(), f.data.begin(), f.data.end());
  d.push_back(0x3B);
  return d;
}

} // namespace framora
