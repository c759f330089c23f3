#pragma once
// A GIF colour table: the global one of the logical screen and a frame's local one.
#include "codec/Bitmap.h"
#include "codec/Error.h"

#include <cstdint>
#include <vector>

namespace framora {

class GIFColorMap {
public:
  static constexpr int kMaxColors = 256;
  virtual ~GIFColorMap() = default;

  int Count() const { return static_cast<int>(colors_.size()); }
  bool Empty() const { return colors_.empty(); }
  const Rgb& Colors(int index) const { return CheckedAt(colors_, index, "colour index"); }
  const std::vector<Rgb>& Data() const { return colors_; }
  // 0 for an empty map, else the smallest b >= 1 with 2^b >= Count.
  int BitsPerPixel() const;
  // Entries sorted by decreasing use.
  bool Optimized() const { return optimized_; }
  void SetOptimized(bool value) { optimized_ = value; }

  // Appends one colour and returns its index; ColorMapOverflow on a full map.
  int Add(Rgb color);
  void Delete(int index);
  void Clear();
  // Replaces all entries (at most 256; clears Optimized).
  void Assign(std::vector<Rgb> colors);
  void SetColor(int index, Rgb color) { CheckedAt(colors_, index, "colour index") = color; }

  // Index of an entry equal to the colour, or -1.
  int IndexOf(Rgb color) const;
  int LastIndexOf(Rgb color) const;

private:
  std::vector<Rgb> colors_;
  bool optimized_ = false;
};

class GIFGlobalColorMap final : public GIFColorMap {};
class GIFLocalColorMap final : public GIFColorMap {};

} // namespace framora
