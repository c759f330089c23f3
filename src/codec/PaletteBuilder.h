#pragma once
// A quality palette for true-colour pictures: colours gathered in a histogram of 6-bit cells
// (each cell keeps its pixel count and the sum of its colours, so its mean is exact), cut into
// boxes by variance-minimising splits along the axis of largest spread (as in Wu's method),
// then refined by k-means over the cells. A picture of few colours keeps them exactly.
// Plain RGB distance throughout: it is what the PSNR of the result measures.
#include "codec/Bitmap.h"

#include <cstdint>
#include <vector>

namespace framora {

class NearestColorFinder;

class ColorHistogram {
public:
  ColorHistogram();
  ~ColorHistogram();
  ColorHistogram(const ColorHistogram&) = default;
  ColorHistogram(ColorHistogram&&) = default;
  ColorHistogram& operator=(const ColorHistogram&) = default;
  ColorHistogram& operator=(ColorHistogram&&) = default;
  void Add(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint64_t count = 1) {
    const std::uint32_t rgb = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    if (exact_)
      AddExact(rgb, count);
    else
      AddToCell(rgb, count);
  }
  void Merge(const ColorHistogram& other);
  bool Empty() const { return Pixels() == 0; }
  std::uint64_t Pixels() const { return pixels_; }

  // The distinct colours when there are at most `limit` of them, most frequent first; empty
  // when there are more.
  std::vector<Rgb> ExactColors(std::size_t limit) const;

  struct Mean {
    double count, r, g, b;
  };
  // Every distinct colour with its pixel count while there are few of them; beyond
  // kExactLimit colours, every occupied 6-bit cell with its count and mean colour.
  std::vector<Mean> Means() const;

  static constexpr std::size_t kExactLimit = 16384;

private:
  struct Cell {
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
  };
  void AddExact(std::uint32_t rgb, std::uint64_t count);
  void AddToCell(std::uint32_t rgb, std::uint64_t count) {
    pixels_ += count;
    const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const std::uint32_t i = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
    Cell& c = cells_[i];
    if (c.count == 0) used_.push_back(i);
    c.count += count;
    c.r += r * count;
    c.g += g * count;
    c.b += b * count;
  }
  void ToCells();
  // The cell table is 8 MB and a histogram is made for every frame: freed tables are kept
  // (cleared where they were used) instead of being mapped and faulted in again.
  static std::vector<Cell> takeCells();
  static void giveCells(std::vector<Cell> cells, const std::vector<std::uint32_t>& used);
  static std::vector<std::vector<Cell>>& spareTables();

  bool exact_ = true;
  std::uint64_t pixels_ = 0;
  // Open addressing: colour + 1 (0 = empty slot) and its count.
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint64_t> counts_;
  std::size_t distinct_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::uint32_t> used_;
};

// At most maxColors (1..256) colours for the histogram's pixels; empty for an empty histogram.
std::vector<Rgb> BuildPalette(const ColorHistogram& histogram, int maxColors, int kmeansRounds = 3);

// k-means over a picture's own pixels (RGBA, `count` of them; see-through ones left out): each
// entry moves to the mean of the pixels nearest to it, `rounds` times. The histogram's 6-bit
// cells blur colours that a table for one photograph has entries close enough to tell apart.
void FitToPixels(std::vector<Rgb>& palette, const std::uint8_t* rgba, std::size_t count, int rounds);

// Sum over the histogram's pixels of the squared distance to the nearest palette entry,
// per pixel (cells stand at their means).
double PaletteError(const ColorHistogram& histogram, const std::vector<Rgb>& palette);
// The same through a finder made for the palette, which a caller may keep for many histograms.
double PaletteError(const ColorHistogram& histogram, const std::vector<Rgb>& palette, NearestColorFinder& finder);

} // namespace framora
