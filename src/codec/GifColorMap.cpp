/*
 * Holds up to 256 colours in insertion order. Every mutator clears the Optimized flag, because a
 * changed table no longer keeps a known order. Add and Assign throw CodecError rather than grow
 * past the limit.
 */
#include "codec/GifColorMap.h"

#include "codec/Error.h"

namespace framora {

// A count of 1 gives 1, 3 gives 2 and 256 gives 8.
int GIFColorMap::BitsPerPixel() const {
  if (colors_.empty()) return 0;
  int b = 1;
  while ((1 << b) < Count()) ++b;
  return b;
}

int GIFColorMap::Add(Rgb color) {
  if (Count() >= kMaxColors) throw CodecError(ErrorCode::ColorMapOverflow);
  colors_.push_back(color);
  optimized_ = false;
  return Count() - 1;
}

// Later entries shift down by one, so indices held elsewhere may now point at other colours.
void GIFColorMap::Delete(int index) {
  if (index < 0 || index >= Count()) throw CodecError(ErrorCode::BadColorIndex);
  colors_.erase(colors_.begin() + index);
  optimized_ = false;
}

void GIFColorMap::Clear() {
  colors_.clear();
  optimized_ = false;
}

void GIFColorMap::Assign(std::vector<Rgb> colors) {
  if (colors.size() > static_cast<std::size_t>(kMaxColors)) throw CodecError(ErrorCode::ColorMapOverflow);
  colors_ = std::move(colors);
  optimized_ = false;
}

int GIFColorMap::IndexOf(Rgb color) const {
  for (int i = 0; i < Count(); ++i)
    if (colors_[static_cast<std::size_t>(i)] == color) return i;
  return -1;
}

int GIFColorMap::LastIndexOf(Rgb color) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (colors_[static_cast<std::size_t>(i)] == color) return i;
  return -1;
}

} // namespace framora
