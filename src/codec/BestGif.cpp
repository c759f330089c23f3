#include "codec/BestGif.h"

#include "codec/ColorReduction.h"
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
constexpr int kErrorShare = 14;
constexpr int kCloseEnough = 12;
// The transparent-unchanged variant of a frame is tried when at least this share of its
// rectangle is unchanged.
constexpr double kUnchangedWorthTrying = 0.02;

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

Rect boundsOf(int w, int h, const auto& differs) {
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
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

// Serpentine Floyd–Steinberg onto the entries (palette[first..], searched by the finder), with damped error and no dithering where
// the source is already close to an entry. Transparent pixels get `transparentIndex`.
void ditherStable(const RgbaImage& src, const std::vector<Rgb>& entries, NearestColorFinder& finder, int first,
                  int transparentIndex, std::uint8_t* out) {
  const int w = src.width, h = src.height;
  std::vector<int> errA(static_cast<std::size_t>(w + 2) * 3, 0), errB(errA.size(), 0);
  for (int y = 0; y < h; ++y) {
    const bool ltr = (y & 1) == 0;
    std::vector<int>& cur = (y & 1) ? errB : errA;  // error arriving in this row (sixteenths)
    std::vector<int>& next = (y & 1) ? errA : errB;
    std::fill(next.begin(), next.end(), 0);
    std::uint32_t lastColour = 0xFFFFFFFFu;
    bool lastClose = false;
    std::uint8_t lastIndex = 0;
    for (int i = 0; i < w; ++i) {
      const int x = ltr ? i : w - 1 - i;
      const std::uint8_t* p = src.at(x, y);
      std::uint8_t* o = out + static_cast<std::size_t>(y) * w + x;
      const std::size_t e = static_cast<std::size_t>(x + 1) * 3;
      if (p[3] == 0) {
        *o = static_cast<std::uint8_t>(transparentIndex);
        continue;
      }
      const std::uint32_t colour = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
      if (colour == lastColour && lastClose) {  // a run of one colour close to an entry: flat stays flat
        *o = lastIndex;
        continue;
      }
      const int plain = finder.Find(p[0], p[1], p[2]);
      const Rgb& q = entries[static_cast<std::size_t>(plain)];
      const int d0 = p[0] - q.r, d1 = p[1] - q.g, d2 = p[2] - q.b;
      lastColour = colour;
      lastClose = d0 * d0 + d1 * d1 + d2 * d2 <= kCloseEnough;
      if (lastClose) {
        lastIndex = static_cast<std::uint8_t>(plain + first);
        *o = lastIndex;
        continue;
      }
      int v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::clamp(p[k] + (cur[e + k] + 8) / 16, 0, 255);
      const int index = finder.Find(v[0], v[1], v[2]);
      const Rgb& c = entries[static_cast<std::size_t>(index)];
      *o = static_cast<std::uint8_t>(index + first);
      const int err[3] = {(v[0] - c.r) * kErrorShare, (v[1] - c.g) * kErrorShare, (v[2] - c.b) * kErrorShare};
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
  std::vector<Shown> analysedPrev;
  bool analysedClear = false;  // some frame has transparent pixels
  bool analysed = false;
  std::vector<Rgb> global;      // entry 0 reserved when reserveSlot
  std::vector<Rgb> globalEntries;  // the colours of the global table (without the reserved entry)
  int globalTransparent = -1;
  double baselineError = 0;     // the clip's error per pixel under the global table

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
    // The rectangle's indices: every pixel drawn; unchanged ones transparent; unchanged ones
    // transparent only where repeating the pixel before would not show the same.
    std::vector<std::uint8_t> drawn, keyed, runs;
    bool mostlyUnchanged = false;
    std::vector<std::uint8_t> data;          // encoded image block from the descriptor on
    bool encoded = false;
  };
  std::vector<Frame> frames;

  // The frame waiting for the next one to choose its disposal.
  bool pending = false;
  Frame next;
  std::vector<std::uint8_t> nextIndices;  // full canvas
  std::vector<Shown> nextTarget;          // what the frame must show
  std::vector<Shown> before;              // what is shown before it is drawn
  int nextDelayMs = 0;

  std::vector<std::uint8_t> prevSource;   // the previous frame's source, for keeping indices
  std::vector<std::uint8_t> prevIndices;
  bool prevGlobal = false;

  long long elapsedMs = 0, writtenHundredths = 0;
  bool finished = false;

  std::size_t pixels() const { return static_cast<std::size_t>(options.width) * options.height; }
  const std::vector<Rgb>& paletteOf(const Frame& f) const { return f.global ? global : f.palette; }
  void cut(Frame& f, const std::vector<std::uint8_t>& indices, const std::vector<Shown>& target,
           const std::vector<Shown>& shownBefore);
  void flushPending(bool last, const std::vector<Shown>* following);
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
  const bool first = s.analysedPrev.empty();
  if (first) s.analysedPrev.assign(n, kClear);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = frame.pixels.data() + i * 4;
    const Shown v = shownOf(p);
    if (v != kClear && (first || v != s.analysedPrev[i])) s.analysis.Add(p[0], p[1], p[2]);
    s.analysedClear |= v == kClear;
    s.analysedPrev[i] = v;
  }
}

void BestGifWriter::EndAnalysis() {
  State& s = *s_;
  s.analysedPrev = {};
  s.analysed = true;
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

const std::vector<Rgb>& BestGifWriter::GlobalPalette() const { return s_->global; }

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
    ditherStable(frame, s.globalEntries, *finder, first, std::max(0, s.globalTransparent), out.indices.data());
    s.giveBackGlobalFinder(std::move(finder));
  } else {
    out.transparentIndex = 0;
    if (out.palette.size() == 1) out.palette.push_back(Rgb{});  // a wholly transparent frame
    const std::vector<Rgb> entries(out.palette.begin() + 1, out.palette.end());
    NearestColorFinder finder(entries);
    ditherStable(frame, entries, finder, 1, 0, out.indices.data());
  }
  return out;
}

void BestGifWriter::State::cut(Frame& f, const std::vector<std::uint8_t>& indices, const std::vector<Shown>& target,
                               const std::vector<Shown>& shownBefore) {
  const int w = options.width;
  const Rect r = f.rect;
  const std::size_t area = static_cast<std::size_t>(r.width) * r.height;
  f.drawn.resize(area);
  std::size_t unchanged = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::size_t c = static_cast<std::size_t>(r.top + y) * w + r.left + x;
      f.drawn[static_cast<std::size_t>(y) * r.width + x] = indices[c];
      unchanged += target[c] == shownBefore[c] && target[c] != kClear;
    }
  // A table with room for a transparent entry lets unchanged pixels be left out.
  int key = f.transparentIndex;
  if (key < 0 && options.shrink && unchanged > 0 && paletteOf(f).size() < 256) {
    if (f.global) {
      key = static_cast<int>(global.size());
      global.push_back(Rgb{});
      globalTransparent = key;
    } else {
      key = static_cast<int>(f.palette.size());
      f.palette.push_back(Rgb{});
    }
  }
  if (!options.shrink || key < 0 || static_cast<double>(unchanged) < kUnchangedWorthTrying * static_cast<double>(area))
    return;
  // Two ways to leave unchanged pixels out: all of them transparent, or each one repeating the
  // pixel before it where that shows the same, which keeps runs unbroken.
  f.keyed = f.drawn;
  f.runs = f.drawn;
  int last = -1;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::size_t c = static_cast<std::size_t>(r.top + y) * w + r.left + x;
      const std::size_t o = static_cast<std::size_t>(y) * r.width + x;
      if (target[c] == shownBefore[c] && target[c] != kClear) {
        f.keyed[o] = static_cast<std::uint8_t>(key);
        if (last != f.drawn[o]) f.runs[o] = static_cast<std::uint8_t>(key);
      }
      last = f.runs[o];
    }
  f.transparentIndex = key;
  f.mostlyUnchanged = 2 * unchanged > area;
}

// The pending frame gets its disposal from what the following frame must show (nullptr: none
// follows) and is cut; `before` becomes what is shown before the following frame.
void BestGifWriter::State::flushPending(bool last, const std::vector<Shown>* following) {
  if (!pending) return;
  const std::size_t n = pixels();
  const int w = options.width, h = options.height;
  Frame& f = next;
  f.disposal = 1;
  if (!last && following) {
    // Pixels the next frame shows transparent where this one shows a colour: only restoring
    // this frame's area to the background clears them.
    const Rect clear = boundsOf(w, h, [&](std::size_t i) { return (*following)[i] == kClear && nextTarget[i] != kClear; });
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
  cut(f, nextIndices, nextTarget, before);
  frames.push_back(std::move(f));
  // What the next frame is drawn over.
  before = nextTarget;
  const Frame& done = frames.back();
  if (done.disposal == 2)
    for (int y = 0; y < done.rect.height; ++y)
      std::fill_n(before.begin() + static_cast<std::ptrdiff_t>((done.rect.top + y) * static_cast<std::size_t>(w) + done.rect.left),
                  done.rect.width, kClear);
  pending = false;
  (void)n;
}

void BestGifWriter::Add(const RgbaImage& frame, ReducedFrame reduced, int delayMs) {
  State& s = *s_;
  const std::size_t n = s.pixels();
  const int w = s.options.width, h = s.options.height;
  // On the same table, a pixel whose source did not change keeps its index: no crawling noise.
  if (reduced.global && s.prevGlobal && s.prevSource.size() == frame.pixels.size()) {
    const std::uint8_t* a = frame.pixels.data();
    const std::uint8_t* b = s.prevSource.data();
    for (std::size_t i = 0; i < n; ++i)
      if (std::memcmp(a + 4 * i, b + 4 * i, 4) == 0) reduced.indices[i] = s.prevIndices[i];
  }

  const std::vector<Rgb>& table = reduced.global ? s.global : reduced.palette;
  std::vector<Shown> target(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int idx = reduced.indices[i];
    target[i] = idx == reduced.transparentIndex ? kClear : shownOf(table[static_cast<std::size_t>(idx)]);
  }
  s.prevSource = frame.pixels;
  s.prevIndices = reduced.indices;
  s.prevGlobal = reduced.global;

  if (s.pending && target == s.nextTarget && s.options.shrink) {
    s.nextDelayMs += delayMs;  // nothing changed: the frame before shows longer
    return;
  }
  if (s.frames.empty() && !s.pending) s.before.assign(n, kClear);
  s.flushPending(false, &target);

  State::Frame f;
  f.global = reduced.global;
  f.palette = std::move(reduced.palette);
  f.transparentIndex = reduced.transparentIndex;
  if (s.options.shrink && !s.frames.empty()) {
    f.rect = boundsOf(w, h, [&](std::size_t i) { return target[i] != s.before[i]; });
    if (f.rect.empty()) f.rect = {0, 0, 1, 1};
  } else {
    f.rect = {0, 0, w, h};
  }
  s.next = std::move(f);
  s.nextIndices = std::move(reduced.indices);
  s.nextTarget = std::move(target);
  s.nextDelayMs = delayMs;
  s.pending = true;
}

void BestGifWriter::Finish() {
  State& s = *s_;
  if (s.finished) return;
  s.flushPending(true, nullptr);
  s.finished = true;
  s.nextIndices = {};
  s.nextTarget = {};
  s.before = {};
  s.prevSource = {};
  s.prevIndices = {};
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
  const auto encode = [&](const std::vector<std::uint8_t>& px, int& codeSize) {
    const int highest = px.empty() ? 0 : *std::max_element(px.begin(), px.end());
    codeSize = std::max(2, tableBits(static_cast<std::size_t>(highest) + 1));
    std::vector<std::uint8_t> out;
    LzwEncode(px.data(), px.size(), codeSize, 1 << codeSize, out);
    return out;
  };
  // Where most of the rectangle is unchanged, drawing it all never wins: that one is not tried.
  const bool drawnWorthTrying = f.keyed.empty() || !f.mostlyUnchanged;
  int codeSize = 0;
  std::vector<std::uint8_t> best;
  bool keyed = false;
  if (drawnWorthTrying) best = encode(f.drawn, codeSize);
  for (const std::vector<std::uint8_t>* variant : {&f.keyed, &f.runs}) {
    if (variant->empty()) continue;
    int size = 0;
    std::vector<std::uint8_t> other = encode(*variant, size);
    if (best.empty() || other.size() < best.size()) {
      best = std::move(other);
      codeSize = size;
      keyed = true;
    }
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
  f.keyed = {};
  f.runs = {};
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
    const std::uint8_t app[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    d.insert(d.end(), std::begin(app), std::end(app));
  }
  for (const State::Frame& f : s.frames) d.insert(d.end(), f.data.begin(), f.data.end());
  d.push_back(0x3B);
  return d;
}

} // namespace framora
