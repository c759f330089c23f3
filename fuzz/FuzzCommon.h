#pragma once
// Shared set-up of the fuzz targets: smaller memory caps so every input runs quickly.
#include "codec/Limits.h"

namespace framora::fuzz {
inline Limits limits() {
  Limits l;
  l.maxFramePixels = std::size_t{1} << 22;
  l.maxFillPixels = std::size_t{1} << 22;
  l.maxTotalPixels = std::size_t{1} << 24;
  l.maxCachedPixels = std::size_t{1} << 24;
  return l;
}
} // namespace framora::fuzz
