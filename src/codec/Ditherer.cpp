/*
 * Maps RGB pixels to palette indices, either by exact nearest colour or by serpentine
 * Floyd–Steinberg diffusion, and builds 8-bit palette pictures from any source through
 * ReduceColors. NearestColorFinder answers each query from a fine cell's candidate list, which is
 * built on first use from a coarse cell's list, which is in turn pruned from the whole palette.
 * Lists are only appended, so cell offsets stay valid for the finder's lifetime. The ditherers
 * create one finder per call and feed it clamped, error-corrected colours. ReduceColors quantizes
 * first, then maps with the resulting palette, reserving a last entry for a transparent colour
 * when pixels use it.
 */
#include "codec/Ditherer.h"

#include "codec/ColorReduction.h"
#include "codec/Quantizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace framora {

namespace {

constexpr int kCoarseBits = 5;  // 32 values per side
constexpr int kFineBits = 4;    // 16 values per side
// 256 >> 5 gives 8 coarse cells per axis (512 cells); 256 >> 4 gives 16 fine cells per axis (4096
// cells).
constexpr int kCoarseSide = 256 >> kCoarseBits;
constexpr int kFineSide = 256 >> kFineBits;

// At most 3 · 255² = 195075, well within int.
int Dist(const Rgb& c, int r, int g, int b) {
  const int dr = c.r - r, dg = c.g - g, db = c.b - b;
  return dr * dr + dg * dg + db * db;
}

// Distance from v to the interval [lo, hi] (0 inside), and to its farther end.
int Near(int v, int lo, int hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); }
// Largest distance along one axis from v to any point of the interval.
int Far(int v, int lo, int hi) { return std::max(v - lo, hi - v); }

#if defined(__x86_64__)
// Tested once at start-up; without AVX2 every finder searches one entry at a time.
const bool kBlocks = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) __m256i load(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }

// The least of (squared distance << 8 | index) over the blocks: the nearest entry, the lowest
// index among equally near ones. Distances, the padding's too, stay below 2^22.
template <typename Block>
__attribute__((target("avx2"))) int searchBlocks(const Block* blocks, int count, int r, int g, int b) {
  // Each 32-bit lane holds r in its low half and g in its high half, matching the rg pairs, so
  // madd yields dr² + dg²; blue paired with zero yields db².
  const __m256i rg = _mm256_set1_epi32((g << 16) | r), b0 = _mm256_set1_epi32(b);
  __m256i best = _mm256_set1_epi32(INT_MAX);
  for (int i = 0; i < count; ++i) {
    const __m256i drg = _mm256_sub_epi16(rg, load(blocks[i].rg)), db = _mm256_sub_epi16(b0, load(blocks[i].b0));
    const __m256i d = _mm256_add_epi32(_mm256_madd_epi16(drg, drg), _mm256_madd_epi16(db, db));
    // The distance shifted into the high bits with the index in the low 8 makes one signed minimum
    // pick the least distance, then the lowest index; 2^22 << 8 stays below 2^31.
    best = _mm256_min_epi32(best, _mm256_or_si256(_mm256_slli_epi32(d, 8), load(blocks[i].index)));
  }
  // Reduces the eight lanes to one by halving three times.
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m) & 0xFF;
}
#else
// useBlocks_ is then always false, so this stub is never called.
constexpr bool kBlocks = false;
template <typename Block>
int searchBlocks(const Block*, int, int, int, int) { return 0; }
#endif

} // namespace

// The cell tables are allocated in full at once; their lists are built only when a colour first
// falls into them.
NearestColorFinder::NearestColorFinder(const std::vector<Rgb>& palette, bool blocks)
    : palette_(palette), useBlocks_(blocks && kBlocks),
      coarse_(static_cast<std::size_t>(kCoarseSide * kCoarseSide * kCoarseSide)),
      fine_(static_cast<std::size_t>(kFineSide * kFineSide * kFineSide)) {
  // Indices must fit the 8 low bits of the block search key.
  if (palette_.size() > 256) palette_.resize(256);
  // The whole palette, with distance 0, is the candidate list every coarse cell is pruned from.
  for (std::size_t i = 0; i < palette_.size(); ++i) all_.push_back(Candidate{0, static_cast<std::int32_t>(i)});
}

// Strict < keeps the first of equally near entries.
int NearestColorFinder::FindLinear(const std::vector<Rgb>& palette, int r, int g, int b) {
  int best = 0, bestDist = INT_MAX;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int d = Dist(palette[i], r, g, b);
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void NearestColorFinder::Prune(const Candidate* from, int fromCount, int r0, int g0, int b0, int size, bool sort,
                               std::vector<Candidate>& into) {
  // Box ends are inclusive.
  const int r1 = r0 + size - 1, g1 = g0 + size - 1, b1 = b0 + size - 1;
  // No point of the box is farther than minMax from its nearest entry, so only entries that
  // come within minMax of the box can be nearest anywhere inside it.
  int minMax = INT_MAX;
  // Example: for the box [0, 15] per axis and an entry at (0, 0, 0), Far is 15 per axis, so minMax
  // is at most 675.
  for (int i = 0; i < fromCount; ++i) {
    const Rgb& c = palette_[static_cast<std::size_t>(from[i].index)];
    const int fr = Far(c.r, r0, r1), fg = Far(c.g, g0, g1), fb = Far(c.b, b0, b1);
    minMax = std::min(minMax, fr * fr + fg * fg + fb * fb);
  }
  const std::size_t first = into.size();
  for (int i = 0; i < fromCount; ++i) {
    const Rgb& c = palette_[static_cast<std::size_t>(from[i].index)];
    const int nr = Near(c.r, r0, r1), ng = Near(c.g, g0, g1), nb = Near(c.b, b0, b1);
    const int d = nr * nr + ng * ng + nb * nb;
    // <= keeps entries tied with minMax, so the lowest-index rule can still choose among them.
    if (d <= minMax) into.push_back(Candidate{d, from[i].index});
  }
  if (!sort) return; // coarse lists only feed the fine ones
  // Ordered by distance to the box, then by index; Search relies on this to stop early.
  std::sort(into.begin() + static_cast<std::ptrdiff_t>(first), into.end(), [](const Candidate& a, const Candidate& b) {
    return a.nearDist != b.nearDist ? a.nearDist < b.nearDist : a.index < b.index;
  });
}

const NearestColorFinder::CellList& NearestColorFinder::Coarse(int r, int g, int b) {
  const int cr = r >> kCoarseBits, cg = g >> kCoarseBits, cb = b >> kCoarseBits;
  CellList& cell = coarse_[static_cast<std::size_t>((cr * kCoarseSide + cg) * kCoarseSide + cb)];
  // Built once; items are only appended to coarseItems_, so start and count stay valid.
  if (cell.start < 0) {
    cell.start = static_cast<std::int32_t>(coarseItems_.size());
    Prune(all_.data(), static_cast<int>(all_.size()), cr << kCoarseBits, cg << kCoarseBits, cb << kCoarseBits,
          1 << kCoarseBits, false, coarseItems_);
    cell.count = static_cast<std::int32_t>(coarseItems_.size()) - cell.start;
  }
  return cell;
}

void NearestColorFinder::Fine(CellList& cell, int r, int g, int b) {
  const int fr = r >> kFineBits, fg = g >> kFineBits, fb = b >> kFineBits;
  // The 16-wide fine cell lies inside the 32-wide coarse cell holding the same colour, so the
  // parent's candidates include every one this cell needs.
  const CellList& parent = Coarse(r, g, b);
  cell.start = static_cast<std::int32_t>(fineItems_.size());
  Prune(coarseItems_.data() + parent.start, parent.count, fr << kFineBits, fg << kFineBits, fb << kFineBits,
        1 << kFineBits, true, fineItems_);
  cell.count = static_cast<std::int32_t>(fineItems_.size()) - cell.start;
  if (useBlocks_) {
    cell.block = static_cast<std::int32_t>(blocks_.size());
    // Padding lies farther from every colour than any entry.
    constexpr std::int16_t kFar = 1000;
    // Candidates go in groups of eight; the last group is padded.
    for (int i = 0; i < cell.count; i += 8) {
      Block& k = blocks_.emplace_back();
      for (int j = 0; j < 8; ++j) {
        const bool real = i + j < cell.count;
        const std::int32_t index = real ? fineItems_[std::size_t(cell.start + i + j)].index : 0;
        const Rgb& c = palette_[std::size_t(index)];
        k.rg[2 * j] = real ? c.r : kFar, k.rg[2 * j + 1] = real ? c.g : kFar;
        k.b0[2 * j] = real ? c.b : kFar, k.b0[2 * j + 1] = 0;
        k.index[j] = index;
      }
    }
  }
}

int NearestColorFinder::Search(int r, int g, int b) {
  const int fr = r >> kFineBits, fg = g >> kFineBits, fb = b >> kFineBits;
  CellList& cell = fine_[static_cast<std::size_t>((fr * kFineSide + fg) * kFineSide + fb)];
  if (cell.start < 0) Fine(cell, r, g, b);
  // The count is rounded up to whole blocks, padding included.
  if (useBlocks_) return searchBlocks(blocks_.data() + cell.block, (cell.count + 7) / 8, r, g, b);
  const Candidate* cand = fineItems_.data() + cell.start;
  int best = INT_MAX, bestDist = INT_MAX;
  for (int i = 0; i < cell.count; ++i) {
    // Sorted by distance to the cell: nothing further on can be nearer than this.
    if (cand[i].nearDist > bestDist) break;
    const int d = Dist(palette_[static_cast<std::size_t>(cand[i].index)], r, g, b);
    if (d < bestDist || (d == bestDist && cand[i].index < best)) {
      bestDist = d;
      best = cand[i].index;
    }
  }
  return best;
}

namespace {

// The correction a pixel receives from the sum of errors arriving at it (in sixteenths):
// (sum + 8) / 16 truncated, then libjpeg's limit (small errors pass, medium ones are halved
// beyond 16, large ones stop at 32). Every error is at most 255 per component, so the
// sum of its 7/16 + 3/16 + 5/16 + 1/16 shares stays within ±16 · 255.
constexpr int kMaxSum = 16 * 255;
struct CorrectionTable {
  std::int8_t v[2 * kMaxSum + 1];
  // Example: sum 40 gives 3; sum 600 gives e 38, halved beyond 16 to 27; sum -900 gives e -55,
  // capped at -32.
  constexpr CorrectionTable() : v() {
    for (int sum = -kMaxSum; sum <= kMaxSum; ++sum) {
      const int e = (sum + 8) / 16;
      const int a = e < 0 ? -e : e;
      const int l = a < 16 ? a : (a < 48 ? 16 + (a - 16) / 2 : 32);
      v[sum + kMaxSum] = static_cast<std::int8_t>(e < 0 ? -l : l);
    }
  }
  int operator()(int sum) const { return v[sum + kMaxSum]; }
};
constexpr CorrectionTable kCorrection;

// Clamping of source + correction (-32..287) to 0..255.
struct ClampTable {
  // Corrections are at most ±32, so source plus correction spans -32..287, indexed with an offset
  // of 32.
  std::uint8_t v[256 + 64];
  constexpr ClampTable() : v() {
    for (int i = 0; i < 256 + 64; ++i) v[i] = static_cast<std::uint8_t>(i < 32 ? 0 : (i > 287 ? 255 : i - 32));
  }
  int operator()(int value) const { return v[value + 32]; }
};
constexpr ClampTable kClamp;

bool IsKey(const std::uint8_t* p, const KeyedColor& key) {
  return p[0] == key.color.r && p[1] == key.color.g && p[2] == key.color.b;
}

template <bool Keyed>
void Diffuse(const std::uint8_t* rgb, std::size_t stride, int width, int height, const std::vector<Rgb>& palette,
             std::uint8_t* out, const KeyedColor& key) {
  // A new finder per call, so its cell cache serves only this picture.
  NearestColorFinder finder(palette);
  DiffusionRows errors(width);
  for (int y = 0; y < height; ++y) {
    errors.NextRow();
    const std::uint8_t* src = rgb + stride * static_cast<std::size_t>(y);
    std::uint8_t* dst = out + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
    // Even rows run left to right, odd rows right to left.
    const int dir = (y & 1) ? -1 : 1;
    int x = dir > 0 ? 0 : width - 1;
    for (int i = 0; i < width; ++i, x += dir) {
      const std::uint8_t* s = src + 3 * x;
      if constexpr (Keyed) {
        if (IsKey(s, key)) {  // takes no error and passes none on
          dst[x] = key.index;
          continue;
        }
      }
      const int* arriving = errors.At(x);
      // Truncating division, as the original integer arithmetic does.
      const int r = kClamp(s[0] + kCorrection(arriving[0]));
      const int g = kClamp(s[1] + kCorrection(arriving[1]));
      const int b = kClamp(s[2] + kCorrection(arriving[2]));
      const int index = finder.Find(r, g, b);
      dst[x] = static_cast<std::uint8_t>(index);
      const Rgb& p = palette[static_cast<std::size_t>(index)];
      // Error is the corrected value minus the chosen entry, so each component stays within ±255,
      // which is what kMaxSum assumes.
      const int er = r - p.r, eg = g - p.g, eb = b - p.b;
      // Weights in sixteenths: 7 to the next pixel, 3 behind below, 5 below, 1 ahead below;
      // kCorrection divides the arriving sum.
      const int ahead[3] = {7 * er, 7 * eg, 7 * eb}, behind[3] = {3 * er, 3 * eg, 3 * eb},
                under[3] = {5 * er, 5 * eg, 5 * eb}, beyond[3] = {er, eg, eb};
      errors.Spread(x, dir, ahead, behind, under, beyond);
    }
  }
}

} // namespace

void DitherFloydSteinberg(const std::uint8_t* rgb, std::size_t stride, int width, int height,
                          const std::vector<Rgb>& palette, std::uint8_t* out, const KeyedColor* key) {
  // Nothing is written for an empty size.
  if (width <= 0 || height <= 0) return;
  // Without a palette every pixel gets index 0, or the key's index.
  if (palette.empty()) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = rgb + stride * static_cast<std::size_t>(y);
      std::uint8_t* dst = out + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
      for (int x = 0; x < width; ++x) dst[x] = key && IsKey(src + 3 * x, *key) ? key->index : 0;
    }
    return;
  }
  // The template keeps the per-pixel key test out of the unkeyed loop.
  if (key)
    Diffuse<true>(rgb, stride, width, height, palette, out, *key);
  else
    Diffuse<false>(rgb, stride, width, height, palette, out, KeyedColor{});
}

void MapNearest(const std::uint8_t* rgb, std::size_t stride, int width, int height, const std::vector<Rgb>& palette,
                std::uint8_t* out, const KeyedColor* key) {
  // Find returns 0 for an empty palette, so every pixel then becomes 0 unless keyed.
  NearestColorFinder finder(palette);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = rgb + stride * static_cast<std::size_t>(y);
    std::uint8_t* dst = out + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* s = src + 3 * x;
      dst[x] = key && IsKey(s, *key) ? key->index : static_cast<std::uint8_t>(finder.Find(s[0], s[1], s[2]));
    }
  }
}

Bitmap ReduceColors(const Bitmap& source, const ReductionSettings& settings) {
  const int w = source.width(), h = source.height();
  Bitmap out(w, h, 8);
  // An empty source gives an empty 8-bit picture of the same size, without a palette.
  if (source.empty()) return out;

  // Palette pictures are read through their palette, like any 24-bit source.
  Bitmap rgbCopy;
  const Bitmap* rgb = &source;
  // Palette pictures are expanded to 24 bits so both mappings read three bytes per pixel.
  if (source.isPalette()) {
    rgbCopy = Bitmap(w, h, 24);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb c = source.pixel(x, y);
        std::uint8_t* p = rgbCopy.row(y) + 3 * x;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    rgb = &rgbCopy;
  }

  // 3 to 8 bits, i.e. 8 to 256 colours.
  const int bits = std::clamp(settings.ReductionBits, 3, 8);
  const std::uint8_t* px = rgb->data().data();
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (settings.TransparentColor) {
    const KeyedColor key{*settings.TransparentColor, 0};
    std::size_t keyed = 0;
    for (std::size_t i = 0; i < n; ++i) keyed += IsKey(px + 3 * i, key);
    // The key gets its own entry only when some pixel has that colour; otherwise the full colour
    // count is used below.
    if (keyed > 0) {
      // One entry is kept for the transparent colour, so the others get one fewer.
      ColorQuantizer quantizer((1 << bits) - 1);
      // Each run of non-key pixels is added; i = end + 1 steps over the key pixel that ended the
      // run.
      for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        while (end < n && !IsKey(px + 3 * end, key)) ++end;
        quantizer.AddPixels(px + 3 * i, end - i);
        i = end + 1;
      }
      std::vector<Rgb> palette = quantizer.Palette();
      // A mean that happens to be the key itself would be found first and key other pixels too.
      for (Rgb& c : palette)
        if (c == key.color) c.b = c.b < 255 ? c.b + 1 : c.b - 1;
      // The key's index is the position of the entry appended after mapping.
      const KeyedColor last{key.color, static_cast<std::uint8_t>(palette.size())};
      if (settings.DitherMode == dmFloydSteinberg)
        DitherFloydSteinberg(px, rgb->stride(), w, h, palette, out.data().data(), &last);
      else
        MapNearest(px, rgb->stride(), w, h, palette, out.data().data(), &last);
      palette.push_back(key.color);
      out.palette() = std::move(palette);
      return out;
    }
  }
  // Without a used key, all 2^bits entries go to the picture's colours.
  ColorQuantizer quantizer(1 << bits);
  quantizer.AddPixels(px, n);
  out.palette() = quantizer.Palette();
  if (settings.DitherMode == dmFloydSteinberg)
    DitherFloydSteinberg(px, rgb->stride(), w, h, out.palette(), out.data().data());
  else
    MapNearest(px, rgb->stride(), w, h, out.palette(), out.data().data());
  return out;
}

} // namespace framora
