/*
 * Turns a bitmap into palette indices and a colour list ready to become a GIF frame, and checks
 * frame and total pixel counts against Limits. PrepareFrame checks the size first, then either
 * keeps the bitmap's own palette or reduces its colours. When the source is transparent, it gives
 * the transparent colour a map entry. OptimizeSingleMap reorders a reduced map so that unused
 * entries are dropped, which frees room for that extra entry.
 */
#include "codec/FramePreparation.h"

#include <algorithm>
#include <numeric>

namespace framora {

namespace {

// Sorts the map by decreasing use (ties keep their order), drops unused entries and remaps.
void OptimizeSingleMap(std::vector<Rgb>& colors, std::vector<std::uint8_t>& pixels) {
  // Indexed by the pixel byte itself, so 256 counters cover every possible index.
  std::size_t counts[256] = {};
  for (std::uint8_t p : pixels) ++counts[p];
  std::vector<int> order(colors.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts entry numbers by count, most used first: with counts {1, 5, 0} for A, B, C the order is
  // {1, 0, 2}.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  std::uint8_t remap[256] = {};
  std::vector<Rgb> sorted;
  for (int old : order) {
    // The order is descending, so the first unused entry ends the list; from the example the map
    // becomes {B, A}, with remap[1]=0 and remap[0]=1.
    if (counts[old] == 0) break;
    remap[old] = static_cast<std::uint8_t>(sorted.size());
    sorted.push_back(colors[static_cast<std::size_t>(old)]);
  }
  for (std::uint8_t& p : pixels) p = remap[p];
  colors = std::move(sorted);
}

} // namespace

void CheckFrameSize(int width, int height, const Limits& limits) {
  if (limits.frameFits(static_cast<std::size_t>(width), static_cast<std::size_t>(height))) return;
  throw CodecError(ErrorCode::FrameTooLarge,
                   {std::to_string(width), std::to_string(height), std::to_string(limits.maxFramePixels)});
}

void CheckTotalSize(std::size_t pixels, const Limits& limits) {
  if (pixels <= limits.maxTotalPixels) return;
  throw CodecError(ErrorCode::FramesTooLarge, {std::to_string(pixels), std::to_string(limits.maxTotalPixels)});
}
PreparedFrame PrepareFrame(const Bitmap& bitmap, const ReductionSettings& settings, const Limits& limits) {
  // Sides are later stored in 16-bit screen fields, so anything wider is refused outright.
  if (bitmap.width() > 65535 || bitmap.height() > 65535) throw CodecError(ErrorCode::BadImageSize);
  // Said before minutes of colour reduction rather than after.
  CheckFrameSize(bitmap.width(), bitmap.height(), limits);
  PreparedFrame f;
  f.Width = bitmap.width();
  f.Height = bitmap.height();
  // An empty bitmap gives a frame with its size but no pixels and no colours.
  if (bitmap.empty()) return f;

  if (bitmap.isPalette()) {
    f.Colors = bitmap.palette();
    if (f.Colors.size() > 256) f.Colors.resize(256);
    f.Pixels = bitmap.data();
    // Only 8-bit indices can point past a short palette: with 16 colours, a pixel of 20 becomes 0,
    // and one warning is recorded however many pixels change.
    if (bitmap.bitsPerPixel() == 8 && f.Colors.size() < 256) {
      bool replaced = false;
      const std::uint8_t n = static_cast<std::uint8_t>(f.Colors.size());
      for (std::uint8_t& p : f.Pixels)
        if (p >= n) {
          p = 0;
          replaced = true;
        }
      if (replaced) f.Warnings.emplace_back(gsWarning, ErrorCode::BadBitmap);
    }
    if (bitmap.transparent) {
      // Searches from the last entry down, so when several entries equal the transparent colour
      // the highest index is used.
      for (int i = static_cast<int>(f.Colors.size()) - 1; i >= 0; --i)
        if (f.Colors[static_cast<std::size_t>(i)] == bitmap.transparentColor) {
          f.TransparentIndex = static_cast<std::uint8_t>(i);
          break;
        }
    }
    return f;
  }

  Bitmap reduced = ReduceColors(bitmap, settings);
  f.Colors = std::move(reduced.palette());
  f.Pixels = std::move(reduced.data());
  if (bitmap.transparent) {
    // Dropping unused entries first leaves room for the transparent entry, which is added only
    // while the map is below 256.
    OptimizeSingleMap(f.Colors, f.Pixels);
    f.Optimized = true;
    if (f.Colors.size() < 256) {
      const std::size_t n = f.Pixels.size();
      // The mask counts only when it has one byte per pixel; otherwise the source's RGB triplet at
      // 3*i is compared with the transparent colour.
      const bool useMask = bitmap.mask.size() == n;
      const std::uint8_t index = static_cast<std::uint8_t>(f.Colors.size());
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        bool masked;
        if (useMask) {
          masked = bitmap.mask[i] != 0;
        } else {
          const std::uint8_t* s = bitmap.data().data() + 3 * i;
          masked = Rgb{s[0], s[1], s[2]} == bitmap.transparentColor;
        }
        if (masked) {
          f.Pixels[i] = index;
          any = true;
        }
      }
      // Appending the entry clears the map's sort flag, removing it again does not restore it.
      f.Optimized = false;
      // With 200 used colours, masked pixels get index 200 and the map grows to 201 entries; when
      // nothing is masked, no entry is added and no index is set.
      if (any) {
        f.Colors.push_back(bitmap.transparentColor);
        f.TransparentIndex = index;
      }
    }
  }
  return f;
}

} // namespace framora
