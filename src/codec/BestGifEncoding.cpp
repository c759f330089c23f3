#include "codec/BestGifEncoding.h"

#include "codec/GifBlocks.h"
#include "codec/LzwEncoder.h"

#include <algorithm>

namespace framora {

using namespace gif;

std::vector<std::uint8_t> EncodePlacedFrame(const PlacedFrame& f, const std::vector<Rgb>& clipTable,
                                            const ImageDataCoder& coder) {
  const std::vector<Rgb>& table = f.global ? clipTable : f.palette;
  const int bits = TableBits(std::max<std::size_t>(2, table.size()));
  // The code size need only cover the indices the frame uses: the common colours come first
  // in every table, so a frame of few colours gets shorter codes.
  int codeSize = 0;
  std::vector<std::uint8_t> best;
  bool keyed = false;
  const auto consider = [&](const std::vector<std::uint8_t>& px, bool usesKey) {
    const int size = std::max(2, TableBits(static_cast<std::size_t>(*std::max_element(px.begin(), px.end())) + 1));
    std::vector<std::uint8_t> out;
    if (coder)
      coder(px.data(), px.size(), size, 1 << size, out);
    else
      LzwEncode(px.data(), px.size(), size, 1 << size, out);
    if (best.empty() || out.size() < best.size()) {
      best = std::move(out);
      codeSize = size;
      keyed = usesKey;
    }
  };
  // Where most of the rectangle is unchanged, drawing it all never wins: that one is not tried.
  if (f.unchanged.empty() || !f.mostlyUnchanged) consider(f.drawn, false);
  if (!f.unchanged.empty()) {
    std::vector<std::uint8_t> withKey = f.drawn;
    for (std::size_t i = 0; i < withKey.size(); ++i)
      if (f.unchanged[i]) withKey[i] = *f.transparentIndex;
    consider(withKey, true);
  }
  const bool anyClear =
      f.transparentIndex && (keyed || std::find(f.drawn.begin(), f.drawn.end(), *f.transparentIndex) != f.drawn.end());

  std::vector<std::uint8_t> d;
  GIFGCERec control;
  control.PackedFields = static_cast<std::uint8_t>((f.disposal << 2) | (anyClear ? kTransparentFlag : 0));
  control.DelayTime = static_cast<std::uint16_t>(f.delay);
  control.TransparentColorIndex = anyClear ? *f.transparentIndex : 0;
  PutGraphicControl(d, control);
  ImageDescriptor descriptor;
  descriptor.Left = static_cast<std::uint16_t>(f.rect.x);
  descriptor.Top = static_cast<std::uint16_t>(f.rect.y);
  descriptor.Width = static_cast<std::uint16_t>(f.rect.width);
  descriptor.Height = static_cast<std::uint16_t>(f.rect.height);
  descriptor.PackedFields = f.global ? 0 : static_cast<std::uint8_t>(kColorTableFlag | (bits - 1));
  PutImageDescriptor(d, descriptor);
  if (!f.global) PutColorTable(d, table, bits);
  PutImageData(d, codeSize, best);
  return d;
}

std::vector<std::uint8_t> AssembleBestGif(const BestGifOptions& options, const std::vector<Rgb>& clipTable,
                                          const std::vector<std::vector<std::uint8_t>>& encodedFrames) {
  std::size_t size = 1024 + 3 * clipTable.size();
  for (const auto& e : encodedFrames) size += e.size();
  std::vector<std::uint8_t> d;
  d.reserve(size);
  PutSignature(d, true);
  LogicalScreenDescriptor screen;
  screen.ScreenWidth = static_cast<std::uint16_t>(std::max(1, options.width));
  screen.ScreenHeight = static_cast<std::uint16_t>(std::max(1, options.height));
  const int bits = TableBits(std::max<std::size_t>(2, clipTable.size()));
  screen.PackedFields = static_cast<std::uint8_t>(clipTable.empty() ? kColorResolution8 : kColorTableFlag | kColorResolution8 | (bits - 1));
  PutScreenDescriptor(d, screen);
  if (!clipTable.empty()) PutColorTable(d, clipTable, bits);
  if (options.loop) PutNetscapeLoop(d, static_cast<std::uint16_t>(options.loopCount));
  for (const auto& e : encodedFrames) d.insert(d.end(), e.begin(), e.end());
  PutTrailer(d);
  return d;
}

} // namespace framora
