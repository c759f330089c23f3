#include "codec/BestGifLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define FRAMORA_LAYOUT_SSE2 1
#endif

namespace framora {

namespace {

constexpr std::uint32_t kClear = 0;

// The transparent-unchanged variant of a frame is tried when at least this share of its
// rectangle is unchanged.
constexpr double kUnchangedWorthTrying = 0.02;

// The bounding rectangle of the pixels of `area` (canvas width w) for which differs(c, o) holds;
// c is the pixel's index on the canvas, o its index in the area.
Rect boundsIn(const Rect& area, int w, const auto& differs) {
  int x0 = area.x + area.width, y0 = area.y + area.height, x1 = -1, y1 = -1;
  std::size_t o = 0;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x, ++o)
      if (differs(static_cast<std::size_t>(y) * w + x, o)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The same where a pixel differs when its 4 bytes in the canvas-sized arrays a and b differ.
Rect differingBounds(const Rect& area, int w, const void* a, const void* b) {
  const auto* p = static_cast<const std::uint8_t*>(a);
  const auto* q = static_cast<const std::uint8_t*>(b);
  int x0 = area.x + area.width, y0 = -1, x1 = -1, y1 = -1;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::size_t at = 4 * (static_cast<std::size_t>(y) * w + area.x);
    const auto [first, last] = DifferingSpan(p + at, q + at, area.width);
    if (first < 0) continue;
    x0 = std::min(x0, area.x + first);
    x1 = std::max(x1, area.x + last);
    if (y0 < 0) y0 = y;
    y1 = y;
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// out[x] = 1 where a[x] == b[x] != 0 (a colour shown before and after), else 0; returns how many.
std::size_t markSame(const std::uint32_t* a, const std::uint32_t* b, std::uint8_t* out, int count) {
  std::size_t same = 0;
  int x = 0;
#if defined(FRAMORA_LAYOUT_SSE2)
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  const auto lanes = [&](int at) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
    return _mm_andnot_si128(_mm_cmpeq_epi32(p, zero), _mm_cmpeq_epi32(p, q));
  };
  __m128i sums = zero;  // two 64-bit counts
  for (; x + 16 <= count; x += 16) {
    const __m128i m = _mm_packs_epi16(_mm_packs_epi32(lanes(x), lanes(x + 4)), _mm_packs_epi32(lanes(x + 8), lanes(x + 12)));
    const __m128i flags = _mm_and_si128(m, one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), flags);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(flags, zero));
  }
  same = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
  for (; x < count; ++x) {
    out[x] = a[x] == b[x] && a[x] != 0;
    same += out[x];
  }
  return same;
}

// Calls f(pixel, length, at) for each run of a kept frame's changed pixels: its first pixel's
// canvas index, its length and its first pixel's index among the changed pixels. A run that
// goes on into the next row makes the box as wide as the canvas, so that a run is contiguous in
// the box as it is on the canvas.
template <typename F>
void forEachRun(const KeptFrame& k, F&& f) {
  std::size_t at = 0;
  for (const auto& [firstPixel, count] : k.runs) {
    f(std::size_t(firstPixel), std::size_t(count), at);
    at += count;
  }
}

} // namespace

FrameLayout::FrameLayout(const FrameReducer& reducer, std::vector<KeptFrame> kept)
    : reducer_(reducer), options_(reducer.Options()), kept_(std::move(kept)) {}

std::size_t FrameLayout::pixels() const { return static_cast<std::size_t>(options_.width) * options_.height; }
Rect FrameLayout::canvas() const { return {0, 0, options_.width, options_.height}; }

bool FrameLayout::Kept(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < kept_.size() && kept_[static_cast<std::size_t>(index)].kept;
}

bool FrameLayout::StandsAlone(int index) const {
  const auto mostlyNew = [&](std::size_t i) { return i >= kept_.size() || kept_[i].mostlyNew; };
  return index >= 0 && static_cast<std::size_t>(index) < kept_.size() && mostlyNew(std::size_t(index)) &&
         mostlyNew(std::size_t(index) + 1);
}

bool FrameLayout::NearlyStill(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < kept_.size() && kept_[static_cast<std::size_t>(index)].nearlyStill;
}

bool FrameLayout::Lasts(int index) const { return index >= 0 && !NearlyStill(index) && NearlyStill(index + 1); }

void FrameLayout::start() {
  if (started_) return;
  const std::size_t n = pixels();
  started_ = true;
  source_.assign(n * 4, 0);
  indices_.assign(n, 0);
  target_.assign(n, kClear);
  before_.assign(n, kClear);
}

void FrameLayout::cut(PlacedFrame& f) {
  const int w = options_.width;
  const Rect r = f.rect;
  const std::size_t area = static_cast<std::size_t>(r.width) * r.height;
  f.drawn.resize(area);
  f.unchanged.resize(area);
  std::size_t unchanged = 0;
  for (int y = 0; y < r.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(r.y + y) * w + r.x, at = static_cast<std::size_t>(y) * r.width;
    std::copy_n(indices_.begin() + static_cast<std::ptrdiff_t>(row), r.width, f.drawn.begin() + static_cast<std::ptrdiff_t>(at));
    static_assert(kClear == 0);
    unchanged += markSame(&target_[row], &before_[row], &f.unchanged[at], r.width);
  }
  // A table with room for a transparent entry lets unchanged pixels be left out.
  std::optional<std::uint8_t> key = f.transparentIndex;
  if (!key && options_.shrink && unchanged > 0 && !f.global && f.palette.size() < 256) {
    key = static_cast<std::uint8_t>(f.palette.size());
    f.palette.push_back(Rgb{});
  }
  // Below full quality pixels only near what was there may be left out too: the marks stay
  // where the frame has a transparent index of its own already.
  const bool few = static_cast<double>(unchanged) < kUnchangedWorthTrying * static_cast<double>(area);
  if (!options_.shrink || !key || (few && (f.source.empty() || !f.transparentIndex))) {
    f.unchanged = {};
    return;
  }
  f.fewUnchanged = few;
  f.transparentIndex = key;
  f.mostlyUnchanged = 2 * unchanged > area;
  if (!f.source.empty()) {
    f.before.resize(area);
    for (int y = 0; y < r.height; ++y)
      std::copy_n(&before_[static_cast<std::size_t>(r.y + y) * w + r.x], r.width, &f.before[static_cast<std::size_t>(y) * r.width]);
  }
}

// The source of the rectangle the pending frame was placed with, on the rectangle it ended with;
// pixels it grew by (transparent next) stand as drawn.
void FrameLayout::cutSource(PlacedFrame& f) const {
  if (f.source.empty() || f.rect == nextSourceRect_) return;
  const Rect from = nextSourceRect_, r = f.rect;
  const std::vector<Rgb>& table = f.global ? reducer_.Palette().table : f.palette;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(r.width) * r.height * 3);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const int cx = r.x + x, cy = r.y + y;
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * r.width + x) * 3];
      if (cx >= from.x && cx < from.x + from.width && cy >= from.y && cy < from.y + from.height) {
        std::copy_n(&f.source[(static_cast<std::size_t>(cy - from.y) * from.width + cx - from.x) * 3], 3, o);
      } else {
        const Rgb& c = table[indices_[static_cast<std::size_t>(cy) * options_.width + cx]];
        o[0] = c.r, o[1] = c.g, o[2] = c.b;
      }
    }
  f.source = std::move(out);
}

// The pending frame gets its disposal from what the following frame shows in `region` (`shown`,
// region-sized; nullptr: no frame follows, or it shows nothing transparent) and is cut; `before_`
// becomes what the following frame is drawn over.
void FrameLayout::flushPending(const Rect& region, const Shown* shown) {
  if (!pending_) return;
  const int w = options_.width;
  PlacedFrame& f = next_;
  f.disposal = 1;
  if (shown) {
    // Pixels the next frame shows transparent where this one shows a colour: only restoring
    // this frame's area to the background clears them.
    const Rect clear =
        boundsIn(region, w, [&](std::size_t c, std::size_t o) { return shown[o] == kClear && target_[c] != kClear; });
    if (!clear.empty()) {
      f.disposal = 2;
      f.rect = Unite(f.rect, clear);
    }
  }
  // Elapsed time in whole hundredths, never more than the real time.
  elapsedMs_ += nextDelayMs_;
  const long long until = elapsedMs_ / 10;
  f.delay = static_cast<int>(std::min<long long>(65535, until - writtenHundredths_));
  writtenHundredths_ += f.delay;
  cutSource(f);
  cut(f);
  // What is shown once the frame has been drawn (and disposed of) differs from what was shown
  // before it only inside its rectangle.
  for (int y = f.rect.y; y < f.rect.y + f.rect.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w + f.rect.x;
    if (f.disposal == 2)
      std::fill_n(before_.begin() + static_cast<std::ptrdiff_t>(row), f.rect.width, kClear);
    else
      std::copy_n(target_.begin() + static_cast<std::ptrdiff_t>(row), f.rect.width, before_.begin() + static_cast<std::ptrdiff_t>(row));
  }
  frames_.push_back(std::move(f));
  pending_ = false;
}

// A frame that differs from the last one only inside `region`, where it has `regionIndices`.
void FrameLayout::place(const Rect& region, const std::vector<std::uint8_t>& regionIndices, bool onGlobal,
                        std::vector<Rgb> palette, std::optional<std::uint8_t> transparentIndex, int delayMs) {
  const int w = options_.width;
  const std::vector<Rgb>& table = onGlobal ? reducer_.Palette().table : palette;
  std::array<Shown, 256> colours{};
  for (std::size_t i = 0; i < std::min<std::size_t>(table.size(), 256); ++i) colours[i] = ShownPixel(table[i]);
  if (transparentIndex) colours[*transparentIndex] = kClear;
  if (shown_.size() < regionIndices.size()) shown_.resize(regionIndices.size());
  Shown* shown = shown_.data();
  Shown differs = pending_ ? 0 : 1;
  bool clear = false;
  for (int y = 0; y < region.height; ++y) {
    const std::uint8_t* in = &regionIndices[static_cast<std::size_t>(y) * region.width];
    const Shown* before = &target_[static_cast<std::size_t>(region.y + y) * w + region.x];
    Shown* out = shown + static_cast<std::size_t>(y) * region.width;
    for (int x = 0; x < region.width; ++x) {
      out[x] = colours[in[x]];
      differs |= out[x] ^ before[x];
      clear |= out[x] == kClear;
    }
  }
  if (differs == 0 && options_.shrink) {
    nextDelayMs_ += delayMs;  // nothing changed: the frame before shows longer
    return;
  }
  flushPending(region, clear ? shown : nullptr);
  Rect touched = region;
  if (!frames_.empty() && frames_.back().disposal == 2) touched = Unite(touched, frames_.back().rect);
  for (int y = 0; y < region.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(region.y + y) * w + region.x;
    std::copy_n(regionIndices.begin() + static_cast<std::ptrdiff_t>(y) * region.width, region.width,
                indices_.begin() + static_cast<std::ptrdiff_t>(row));
    std::copy_n(shown + static_cast<std::size_t>(y) * region.width, region.width,
                target_.begin() + static_cast<std::ptrdiff_t>(row));
  }
  lastGlobal_ = onGlobal;

  PlacedFrame f;
  f.lasting = Lasts(index_);
  f.nearlyStill = NearlyStill(index_);
  f.fewMoved = f.nearlyStill && kept_[static_cast<std::size_t>(index_)].fewMoved;
  f.global = onGlobal;
  f.palette = std::move(palette);
  f.transparentIndex = transparentIndex;
  if (options_.shrink && !frames_.empty()) {
    f.rect = differingBounds(touched, w, target_.data(), before_.data());
    if (f.rect.empty()) f.rect = {0, 0, 1, 1};
  } else {
    f.rect = canvas();
  }
  if (options_.quality < 100 || options_.maxBytes > 0) {
    f.source.resize(static_cast<std::size_t>(f.rect.width) * f.rect.height * 3);
    for (int y = 0; y < f.rect.height; ++y)
      for (int x = 0; x < f.rect.width; ++x) {
        const std::uint8_t* p = &source_[(static_cast<std::size_t>(f.rect.y + y) * w + f.rect.x + x) * 4];
        std::copy_n(p, 3, &f.source[(static_cast<std::size_t>(y) * f.rect.width + x) * 3]);
      }
    nextSourceRect_ = f.rect;
  }
  next_ = std::move(f);
  nextDelayMs_ = delayMs;
  pending_ = true;
}

void FrameLayout::Add(const RgbaImage& frame, ReducedFrame reduced, int delayMs) {
  ++index_;
  add(frame, std::move(reduced), delayMs);
}

void FrameLayout::add(const RgbaImage& frame, ReducedFrame reduced, int delayMs) {
  const int w = options_.width;
  start();
  // On the same table, a pixel whose source did not change keeps its index: no crawling noise,
  // and only the area that changed is laid out again.
  Rect region = canvas();
  std::vector<std::uint8_t> regionIndices;
  if (reduced.global && lastGlobal_ && (pending_ || !frames_.empty())) {
    const auto same = [&](std::size_t c) { return std::memcmp(&frame.pixels[4 * c], &source_[4 * c], 4) == 0; };
    region = differingBounds(canvas(), w, frame.pixels.data(), source_.data());
    regionIndices.resize(static_cast<std::size_t>(region.width) * region.height);
    for (int y = 0; y < region.height; ++y)
      for (int x = 0; x < region.width; ++x) {
        const std::size_t c = static_cast<std::size_t>(region.y + y) * w + region.x + x;
        regionIndices[static_cast<std::size_t>(y) * region.width + x] = same(c) ? indices_[c] : reduced.indices[c];
      }
  } else {
    regionIndices = std::move(reduced.indices);
  }
  // Outside the region the frame is the source already.
  for (int y = region.y; y < region.y + region.height; ++y) {
    const std::size_t at = 4 * (static_cast<std::size_t>(y) * w + region.x);
    std::memcpy(&source_[at], &frame.pixels[at], 4 * static_cast<std::size_t>(region.width));
  }
  place(region, regionIndices, reduced.global, std::move(reduced.palette), reduced.transparentIndex, delayMs);
}

KeptReduction FrameLayout::ReduceKept(int index) const {
  const KeptFrame& k = kept_.at(static_cast<std::size_t>(index));
  const Rect& box = k.box;
  const int w = options_.width;
  // The changed pixels on the box; the others are left to keep their index.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(box.width) * box.height * 4);
  std::vector<std::uint8_t> keep(static_cast<std::size_t>(box.width) * box.height, 1);
  ColorHistogram histogram;
  bool anyClear = false;
  forEachRun(k, [&](std::size_t pixel, std::size_t n, std::size_t at) {
    const std::size_t o = (pixel / w - box.y) * static_cast<std::size_t>(box.width) + pixel % w - box.x;
    const std::uint8_t* p = &k.rgba[4 * at];
    std::memcpy(&rgba[4 * o], p, 4 * n);
    std::fill_n(&keep[o], n, 0);
    for (std::size_t i = 0; i < n; ++i, p += 4)
      if (p[3] == 0)
        anyClear = true;
      else
        histogram.Add(p[0], p[1], p[2]);
  });
  KeptReduction out;
  out.serves = reducer_.GlobalServes(histogram, anyClear);
  if (out.serves && !box.empty()) {
    out.indices.resize(keep.size());
    reducer_.DitherOnGlobal(rgba.data(), box.width, {0, 0, box.width, box.height}, keep.data(), nullptr,
                            out.indices.data());
  }
  return out;
}

void FrameLayout::AddKept(int index, int delayMs, const KeptReduction* reduced) {
  index_ = index;
  start();
  const KeptFrame& k = kept_.at(static_cast<std::size_t>(index));
  const KeptReduction own = reduced ? KeptReduction{} : ReduceKept(index);
  const KeptReduction& r = reduced ? *reduced : own;
  const int w = options_.width;
  const Rect region = k.box;
  if (!(lastGlobal_ && r.serves)) {
    // Reduced whole on the frame as it shows after the change.
    RgbaImage frame(options_.width, options_.height);
    frame.pixels = source_;
    forEachRun(k, [&](std::size_t pixel, std::size_t n, std::size_t at) {
      std::memcpy(&frame.pixels[4 * pixel], &k.rgba[4 * at], 4 * n);
    });
    add(frame, reducer_.Reduce(frame), delayMs);
    return;
  }
  // Pixels that did not change keep their index.
  std::vector<std::uint8_t> regionIndices(r.indices.size());
  for (int y = 0; y < region.height; ++y)
    std::copy_n(&indices_[static_cast<std::size_t>(region.y + y) * w + region.x], region.width,
                &regionIndices[static_cast<std::size_t>(y) * region.width]);
  forEachRun(k, [&](std::size_t pixel, std::size_t n, std::size_t at) {
    std::memcpy(&source_[4 * pixel], &k.rgba[4 * at], 4 * n);
    const std::size_t o = (pixel / w - region.y) * static_cast<std::size_t>(region.width) + pixel % w - region.x;
    std::copy_n(&r.indices[o], n, &regionIndices[o]);
  });
  place(region, regionIndices, true, {}, reducer_.Palette().transparent, delayMs);
}

std::vector<PlacedFrame> FrameLayout::TakeFinished() {
  if (frames_.size() < 2) return {};
  const auto last = frames_.end() - 1;
  std::vector<PlacedFrame> finished(std::make_move_iterator(frames_.begin()), std::make_move_iterator(last));
  frames_.erase(frames_.begin(), last);
  return finished;
}

std::vector<PlacedFrame> FrameLayout::Finish() && {
  flushPending(Rect{}, nullptr);
  return std::move(frames_);
}

} // namespace framora
