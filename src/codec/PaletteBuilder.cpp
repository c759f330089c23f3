/*
 * Builds colour palettes from colour histograms. ColorHistogram counts colours exactly in an
 * open-addressed table until kExactLimit is passed, then switches to summed cells taken from a
 * shared pool; Means flattens either form into weighted colour means. BuildPalette returns the
 * exact colours when they fit. Otherwise it keeps splitting the box of means with the largest
 * squared error, then refines the box means with k-means rounds. FitToPixels refines a palette
 * against RGBA pixels the same way, and PaletteError scores a palette against a histogram.
 */
#include "codec/PaletteBuilder.h"

#include "codec/Ditherer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <mutex>
#include <queue>
#include <type_traits>

namespace framora {

namespace {

constexpr int kSlotBits = 15;
constexpr std::size_t kExactSlots = std::size_t(1) << kSlotBits;  // twice the exact limit

// A range of cells and its squared error, which decides which box is split next.
struct Box {
  std::size_t begin, end;  // cells [begin, end) of the sorted cell list
  double sse;
};

// Count-weighted sums: n for pixels, s for component sums, q for sums of squares. Mean and error
// follow from the sums alone, and a range splits by subtraction.
struct Stats {
  double n = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
  void add(const ColorHistogram::Mean& m) {
    n += m.count;
    const double v[3] = {m.r, m.g, m.b};
    for (int k = 0; k < 3; ++k) {
      s[k] += m.count * v[k];
      q[k] += m.count * v[k] * v[k];
    }
  }
  double sse() const {
    if (n <= 0) return 0;
    double e = 0;
    // Per channel, the squared deviation is q - s * s / n; for values 0 and 10, that is 100 - 50 =
    // 50. Rounding can push it just below zero, hence the clamp.
    for (int k = 0; k < 3; ++k) e += q[k] - s[k] * s[k] / n;
    return std::max(0.0, e);
  }
  double variance(int k) const { return n > 0 ? q[k] / n - (s[k] / n) * (s[k] / n) : 0; }
};

double component(const ColorHistogram::Mean& m, int k) { return k == 0 ? m.r : k == 1 ? m.g : m.b; }

Stats statsOf(const std::vector<ColorHistogram::Mean>& cells, std::size_t begin, std::size_t end) {
  Stats st;
  for (std::size_t i = begin; i < end; ++i) st.add(cells[i]);
  return st;
}

// Sorts the box along its widest axis and splits it where the two halves' squared errors add
// up to the least; returns the split position (begin < at < end), or 0 when it cannot split.
std::size_t splitBox(std::vector<ColorHistogram::Mean>& cells, const Box& box) {
  if (box.end - box.begin < 2) return 0;
  const Stats all = statsOf(cells, box.begin, box.end);
  // The cut runs along the channel with the largest variance; ties keep the lower channel.
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (all.variance(k) > all.variance(axis)) axis = k;
  std::sort(cells.begin() + static_cast<std::ptrdiff_t>(box.begin), cells.begin() + static_cast<std::ptrdiff_t>(box.end),
            [axis](const auto& a, const auto& b) { return component(a, axis) < component(b, axis); });
  Stats left;
  double best = -1;
  std::size_t at = 0;
  for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
    left.add(cells[i]);
    Stats right;
    // The right half is the whole minus the left, which saves a second pass per candidate.
    right.n = all.n - left.n;
    for (int k = 0; k < 3; ++k) {
      right.s[k] = all.s[k] - left.s[k];
      right.q[k] = all.q[k] - left.q[k];
    }
    // Equal means on the axis cannot be told apart by a cut there.
    if (component(cells[i], axis) == component(cells[i + 1], axis)) continue;
    const double e = left.sse() + right.sse();
    if (best < 0 || e < best) {
      best = e;
      // The cut falls after cells[i], so a real split always returns a value above begin. 0 means
      // every candidate was a tie on the axis.
      at = i + 1;
    }
  }
  return at;
}

// Rounds to the nearest integer and clamps to 0..255.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

// A key of 0 marks an empty slot, which is why colours are stored as rgb + 1.
ColorHistogram::ColorHistogram() : keys_(kExactSlots, 0), counts_(kExactSlots, 0) {}

ColorHistogram::~ColorHistogram() { giveCells(std::move(cells_), used_); }

namespace {
// Cell tables have 2^18 entries; up to four spare ones are pooled, and spareMutex guards the pool
// against concurrent takes and gives.
constexpr std::size_t kCells = std::size_t(1) << 18;
constexpr std::size_t kSpareTables = 4;
std::mutex spareMutex;
} // namespace

std::vector<std::vector<ColorHistogram::Cell>>& ColorHistogram::spareTables() {
  static std::vector<std::vector<Cell>> spare;
  return spare;
}

std::vector<ColorHistogram::Cell> ColorHistogram::takeCells() {
  static_assert(std::is_trivially_destructible_v<Cell>);
  {
    std::lock_guard lock(spareMutex);
    std::vector<std::vector<Cell>>& spare = spareTables();
    if (!spare.empty()) {
      std::vector<Cell> cells = std::move(spare.back());
      spare.pop_back();
      return cells;
    }
  }
  // A fresh table is value-initialised, so every cell starts at zero, as pooled ones do after
  // giveCells.
  return std::vector<Cell>(kCells);
}

void ColorHistogram::giveCells(std::vector<Cell> cells, const std::vector<std::uint32_t>& used) {
  // A table of any other size, such as the empty one of a histogram that stayed exact, is not
  // pooled.
  if (cells.size() != kCells) return;
  // Only the cells in used_ were touched, so resetting them restores an all-zero table without
  // clearing all 2^18.
  for (const std::uint32_t i : used) cells[i] = Cell{};
  std::lock_guard lock(spareMutex);
  std::vector<std::vector<Cell>>& spare = spareTables();
  // Past four spares, the table is freed when cells goes out of scope.
  if (spare.size() < kSpareTables) spare.push_back(std::move(cells));
}

void ColorHistogram::AddExact(std::uint32_t rgb, std::uint64_t count) {
  pixels_ += count;
  const std::uint32_t key = rgb + 1;
  // Linear probing from a multiplicative hash taken in its top kSlotBits bits.
  for (std::size_t i = (key * 2654435761u) >> (32 - kSlotBits);; i = (i + 1) & (kExactSlots - 1)) {
    if (keys_[i] == key) {
      counts_[i] += count;
      return;
    }
    if (keys_[i] == 0) {
      keys_[i] = key;
      counts_[i] = count;
      // Past kExactLimit distinct colours, the counts move to cells.
      if (++distinct_ > kExactLimit) ToCells();
      return;
    }
  }
}

void ColorHistogram::ToCells() {
  // Each exact colour is re-added with its count, then the exact tables are emptied; that is why
  // every exact-mode loop checks exact_ first.
  exact_ = false;
  cells_ = takeCells();
  pixels_ = 0;
  for (std::size_t i = 0; i < kExactSlots; ++i)
    if (keys_[i]) AddToCell(keys_[i] - 1, counts_[i]);
  keys_ = {};
  counts_ = {};
}

void ColorHistogram::Merge(const ColorHistogram& other) {
  // An exact other is replayed colour by colour, with its counts, through Add.
  if (other.exact_) {
    for (std::size_t i = 0; i < kExactSlots; ++i)
      if (other.keys_[i]) Add(std::uint8_t((other.keys_[i] - 1) >> 16), std::uint8_t((other.keys_[i] - 1) >> 8),
                              std::uint8_t(other.keys_[i] - 1), other.counts_[i]);
    return;
  }
  // Cell tables merge only cell by cell, so this side converts first.
  if (exact_) ToCells();
  for (const std::uint32_t i : other.used_) {
    Cell& c = cells_[i];
    const Cell& o = other.cells_[i];
    // A cell that was empty here enters used_ once, which keeps used_ free of duplicates.
    if (c.count == 0) used_.push_back(i);
    c.count += o.count;
    c.r += o.r;
    c.g += o.g;
    c.b += o.b;
    pixels_ += o.count;
  }
}

std::vector<Rgb> ColorHistogram::ExactColors(std::size_t limit) const {
  // The result is empty when counting is no longer exact or there are more than limit colours; an
  // empty histogram also gives an empty list.
  if (!exact_ || distinct_ > limit) return {};
  std::vector<std::pair<std::uint64_t, std::uint32_t>> found;
  for (std::size_t i = 0; i < kExactSlots; ++i)
    if (keys_[i]) found.emplace_back(counts_[i], keys_[i] - 1);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Most frequent first; equal counts are ordered by rgb value, so the result does not depend on
    // slot order.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<Rgb> out;
  for (const auto& [count, rgb] : found) out.push_back({std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)});
  return out;
}

std::vector<ColorHistogram::Mean> ColorHistogram::Means() const {
  std::vector<Mean> out;
  if (exact_) {
    out.reserve(distinct_);
    for (std::size_t i = 0; i < kExactSlots; ++i)
      if (keys_[i]) {
        const std::uint32_t rgb = keys_[i] - 1;
        out.push_back({static_cast<double>(counts_[i]), double(rgb >> 16), double((rgb >> 8) & 0xFF), double(rgb & 0xFF)});
      }
    return out;
  }
  out.reserve(used_.size());
  for (const std::uint32_t i : used_) {
    const Cell& c = cells_[i];
    const double n = static_cast<double>(c.count);
    out.push_back({n, c.r / n, c.g / n, c.b / n});
  }
  return out;
}

std::vector<Rgb> BuildPalette(const ColorHistogram& histogram, int maxColors, int kmeansRounds) {
  // maxColors is clamped to 1..256.
  maxColors = std::clamp(maxColors, 1, 256);
  // When the exact colours fit, they become the palette without quantisation.
  if (std::vector<Rgb> exact = histogram.ExactColors(static_cast<std::size_t>(maxColors)); !exact.empty()) return exact;
  std::vector<ColorHistogram::Mean> cells = histogram.Means();
  if (cells.empty()) return {};

  auto cmp = [](const Box& a, const Box& b) { return a.sse < b.sse; };
  std::priority_queue<Box, std::vector<Box>, decltype(cmp)> boxes(cmp);
  std::vector<Box> done;
  boxes.push({0, cells.size(), statsOf(cells, 0, cells.size()).sse()});
  // Each split turns one box into two, and boxes that cannot split move to done but still count.
  // For maxColors 3, the first box splits into two, then the worse of those splits again to make
  // three.
  while (!boxes.empty() && static_cast<int>(boxes.size() + done.size()) < maxColors) {
    const Box box = boxes.top();
    boxes.pop();
    const std::size_t at = splitBox(cells, box);
    if (at == 0) {
      done.push_back(box);
      continue;
    }
    boxes.push({box.begin, at, statsOf(cells, box.begin, at).sse()});
    boxes.push({at, box.end, statsOf(cells, at, box.end).sse()});
  }
  while (!boxes.empty()) {
    done.push_back(boxes.top());
    boxes.pop();
  }

  // Box means, heaviest first so that the common colours get the low indices.
  std::vector<std::pair<double, Rgb>> weighted;
  for (const Box& b : done) {
    const Stats st = statsOf(cells, b.begin, b.end);
    weighted.push_back({st.n, {toByte(st.s[0] / st.n), toByte(st.s[1] / st.n), toByte(st.s[2] / st.n)}});
  }
  std::sort(weighted.begin(), weighted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Rgb> palette;
  for (const auto& w : weighted) palette.push_back(w.second);

  // k-means over the cells: every entry moves to the mean of the cells nearest to it.
  for (int round = 0; round < kmeansRounds; ++round) {
    // Each cell goes to the entry nearest its rounded mean, weighted by its count; the finder is
    // rebuilt because the palette moves.
    NearestColorFinder finder(palette);
    std::vector<Stats> sums(palette.size());
    for (const auto& c : cells) sums[static_cast<std::size_t>(finder.Find(toByte(c.r), toByte(c.g), toByte(c.b)))].add(c);
    bool moved = false;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // An entry that no cell chose keeps its colour.
      if (sums[i].n <= 0) continue;
      const Rgb m{toByte(sums[i].s[0] / sums[i].n), toByte(sums[i].s[1] / sums[i].n), toByte(sums[i].s[2] / sums[i].n)};
      moved |= !(m == palette[i]);
      palette[i] = m;
    }
    // Stops early once a round changes nothing.
    if (!moved) break;
  }
  return palette;
}

// The same k-means rounds as above, but over RGBA pixels with exact integer sums; pixels with
// alpha 0 are ignored.
void FitToPixels(std::vector<Rgb>& palette, const std::uint8_t* rgba, std::size_t count, int rounds) {
  if (palette.empty()) return;
  for (int round = 0; round < rounds; ++round) {
    NearestColorFinder finder(palette);
    std::vector<std::array<std::uint64_t, 4>> sums(palette.size());  // r, g, b, pixels
    std::uint32_t last = 0xFFFFFFFFu;
    std::size_t nearest = 0;
    for (const std::uint8_t* p = rgba; p != rgba + 4 * count; p += 4) {
      if (p[3] == 0) continue;
      const std::uint32_t colour = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
      // A run of one colour reuses the last lookup; the initial last value matches no 24-bit
      // colour.
      if (colour != last) nearest = static_cast<std::size_t>(finder.Find(p[0], p[1], p[2])), last = colour;
      auto& s = sums[nearest];
      s[0] += p[0], s[1] += p[1], s[2] += p[2], ++s[3];
    }
    bool moved = false;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const std::uint64_t n = sums[i][3];
      if (n == 0) continue;
      // Integer mean, rounded half up: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
      const auto mean = [&](int k) { return static_cast<std::uint8_t>((sums[i][std::size_t(k)] + n / 2) / n); };
      const Rgb m{mean(0), mean(1), mean(2)};
      moved |= !(m == palette[i]);
      palette[i] = m;
    }
    if (!moved) break;
  }
}

double PaletteError(const ColorHistogram& histogram, const std::vector<Rgb>& palette) {
  if (palette.empty()) return 0;
  NearestColorFinder finder(palette);
  return PaletteError(histogram, palette, finder);
}

// Adds count times squared RGB distance from each unrounded histogram mean to the entry that
// finder picks for it.
double PaletteError(const ColorHistogram& histogram, const std::vector<Rgb>& palette, NearestColorFinder& finder) {
  if (palette.empty()) return 0;
  double error = 0;
  for (const auto& c : histogram.Means()) {
    const Rgb p = palette[static_cast<std::size_t>(finder.Find(toByte(c.r), toByte(c.g), toByte(c.b)))];
    const double dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
    error += c.count * (dr * dr + dg * dg + db * db);
  }
  return error;
}

} // namespace framora
