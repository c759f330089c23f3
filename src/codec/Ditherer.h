#pragma once
// Mapping true colours to a palette: an exact nearest-colour search and the
// Floyd–Steinberg error diffusion that uses it.
#include "codec/Bitmap.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace framora {

// Entry of least squared RGB distance; among equally near entries the lowest index.
// Exact for every colour: the RGB cube is cut into cells 16 values a side, each cell lazily
// gets the entries that can be nearest to some point inside it (found through a coarser cell,
// 32 a side). They are searched eight at a time where the processor can, otherwise one at a
// time, nearest to the cell first, so the search can stop early.
class NearestColorFinder {
public:
  // `blocks`: search eight entries at a time where the processor can (false: one at a time).
  explicit NearestColorFinder(const std::vector<Rgb>& palette, bool blocks = true);
  int Find(int r, int g, int b) {
    if (palette_.empty()) return 0;
    return Search(r, g, b);
  }
  // The plain search over the whole palette (reference for tests).
  static int FindLinear(const std::vector<Rgb>& palette, int r, int g, int b);

private:
  struct Candidate {
    std::int32_t nearDist; // least squared distance from the cell to the entry
    std::int32_t index;
  };
  struct CellList {
    std::int32_t start = -1; // -1 until built
    std::int32_t count = 0;
    std::int32_t block = 0;  // first of its blocks, where blocks are searched
  };
  // A fine cell's candidates eight at a time, for a search of all of them at once: red and green
  // as pairs of 16-bit values, blue with a zero, and the palette index.
  struct alignas(32) Block {
    std::int16_t rg[16];
    std::int16_t b0[16];
    std::int32_t index[8];
  };
  int Search(int r, int g, int b);
  // Entries of `from` that can be nearest inside the box [lo, lo + size) per component.
  void Prune(const Candidate* from, int fromCount, int r0, int g0, int b0, int size, bool sort,
             std::vector<Candidate>& into);
  const CellList& Coarse(int r, int g, int b);
  [[gnu::noinline]] void Fine(CellList& cell, int r, int g, int b);  // fills the cell holding the colour

  std::vector<Rgb> palette_;
  bool useBlocks_;
  std::vector<Candidate> all_;
  std::vector<CellList> coarse_, fine_;
  std::vector<Candidate> coarseItems_, fineItems_;
  std::vector<Block> blocks_;
};

// The error rows of serpentine Floyd–Steinberg, shared by both ditherers: per component the
// error arriving in the current row and in the row below, in sixteenths, with a spare cell at
// each end that takes what falls outside the picture. How much of a pixel's error each
// neighbour gets (the weights 7/16, 3/16, 5/16, 1/16, and any damping) is the caller's.
class DiffusionRows {
public:
  explicit DiffusionRows(int width)
      : above_(3 * (static_cast<std::size_t>(width) + 2), 0), below_(above_.size(), 0) {}
  // Moves on to the next row: what was spread below arrives now.
  void NextRow() {
    std::swap(above_, below_);
    std::fill(below_.begin(), below_.end(), 0);
  }
  // The error arriving at column x of the current row, three components.
  const int* At(int x) const { return above_.data() + 3 * (x + 1); }
  // Passes on parts of the error of the pixel at x going in direction dir (+1, -1): `ahead`
  // to the next pixel of this row, `behind`, `under` and `beyond` to the row below, behind,
  // under and ahead of it.
  void Spread(int x, int dir, const int* ahead, const int* behind, const int* under, const int* beyond) {
    int* here = above_.data() + 3 * (x + 1);
    for (int k = 0; k < 3; ++k) here[3 * dir + k] += ahead[k];
    SpreadBelow(x, dir, behind, under, beyond);
  }
  // The same for a caller that carries the share ahead itself.
  void SpreadBelow(int x, int dir, const int* behind, const int* under, const int* beyond) {
    int* down = below_.data() + 3 * (x + 1);
    const std::ptrdiff_t step = 3 * dir;
    for (int k = 0; k < 3; ++k) {
      down[-step + k] += behind[k];
      down[k] += under[k];
      down[step + k] += beyond[k];
    }
  }

private:
  std::vector<int> above_, below_;
};

// Pixels of exactly `color` bypass the mapping: they get `index` (which need not be in the
// palette), take no error and pass none on.
struct KeyedColor {
  Rgb color;
  std::uint8_t index = 0;
};

// Serpentine Floyd–Steinberg over width × height pixels of three bytes R, G, B (rows of
// `stride` bytes), errors in sixteenths limited as libjpeg does, weights 7/3/5/1.
// Writes one palette index per pixel to `out` (width × height bytes, rows from the top).
void DitherFloydSteinberg(const std::uint8_t* rgb, std::size_t stride, int width, int height,
                          const std::vector<Rgb>& palette, std::uint8_t* out, const KeyedColor* key = nullptr);

// Nearest palette entry per pixel, without diffusion.
void MapNearest(const std::uint8_t* rgb, std::size_t stride, int width, int height, const std::vector<Rgb>& palette,
                std::uint8_t* out, const KeyedColor* key = nullptr);

} // namespace framora
