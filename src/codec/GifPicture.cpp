/*
 * Reads a GIF into its raw block form for the picture loader, using picture options and collecting
 * warning codes instead of reporting them. It computes a logical screen that grows to hold every
 * decoded image. ToBitmap then draws only the first image onto an 8-bit raster. All members are
 * assigned only after read() returns, so a throwing load leaves the previous picture as it was.
 */
#include "codec/GifPicture.h"

#include <algorithm>
#include <cstring>

namespace framora {

void GifPicture::LoadFromMemory(const std::uint8_t* data, std::size_t size, const Limits& limits) {
  gif::RawImage raw;
  std::vector<ErrorCode> warnings;
  gif::GifStructureReader reader(gif::ReaderOptions::Picture(limits), [&](Severity, const CodecError& m) { warnings.push_back(m.code()); });
  // read() throws on errors before any member is touched.
  reader.read(data, size, raw);

  // The logical screen grows to hold every image, as the model's does.
  int w = raw.screen.ScreenWidth, h = raw.screen.ScreenHeight;
  std::vector<int> images;
  for (std::size_t i = 0; i < raw.frames.size(); ++i) {
    const auto& f = raw.frames[i];
    if (!f.hasImage) continue;
    // Every frame with an image is listed, but only those with decoded pixels grow the screen.
    images.push_back(static_cast<int>(i));
    if (f.hasPixels) {
      w = std::max(w, f.descriptor.Left + f.descriptor.Width);
      h = std::max(h, f.descriptor.Top + f.descriptor.Height);
    }
  }
  raw_ = std::move(raw);
  images_ = std::move(images);
  warnings_ = std::move(warnings);
  width_ = w;
  height_ = h;
  limits_ = limits;
}

const std::vector<Rgb>& GifPicture::PaletteOf(int frameIndex) const {
  // frameIndex counts all raw frames, not positions in images_. CheckedAt rejects an index out of
  // range.
  const auto& f = CheckedAt(raw_.frames, frameIndex, "frame index");
  return f.localTable.empty() ? raw_.globalTable : f.localTable;
}

Bitmap GifPicture::ToBitmap() const {
  const auto tooLarge = [this](int w, int h) {
    return !limits_.frameFits(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
  };
  if (images_.empty()) {
    if (tooLarge(width_, height_)) throw CodecError(ErrorCode::TooLarge);
    Bitmap empty(width_, height_, 8);
    empty.palette() = raw_.globalTable;
    // The background fill happens only when its index lies inside the global table. Otherwise the
    // raster stays as Bitmap constructed it.
    if (raw_.screen.BackgroundColorIndex < raw_.globalTable.size())
      std::fill(empty.data().begin(), empty.data().end(), raw_.screen.BackgroundColorIndex);
    return empty;
  }
  const auto& f = raw_.frames[static_cast<std::size_t>(images_.front())];
  const auto& palette = PaletteOf(images_.front());
  // The first image has no local or global table to draw with.
  if (palette.empty()) throw CodecError(ErrorCode::NoColorTable);
  const auto& d = f.descriptor;
  const bool covers = d.Left == 0 && d.Top == 0 && d.Width == width_ && d.Height == height_;
  const int cw = covers ? d.Width : width_, ch = covers ? d.Height : height_;
  if (tooLarge(cw, ch)) throw CodecError(ErrorCode::TooLarge);
  Bitmap bmp(cw, ch, 8);
  bmp.palette() = palette;
  // The screen-sized raster gets the background only when the image leaves some of it uncovered,
  // the image uses the global table, and the index fits that palette.
  if (!covers && f.localTable.empty() && raw_.screen.BackgroundColorIndex < palette.size())
    std::fill(bmp.data().begin(), bmp.data().end(), raw_.screen.BackgroundColorIndex);
  // An image without pixels yields just the background raster.
  if (!f.hasPixels) return bmp;
  // Clips the image on the right: with cw 120, Left 100 and Width 40, copyW is min(40, 20) = 20.
  // When Left is at or past cw, copyW is 0 and no rows are copied.
  const int copyW = std::min<int>(d.Width, cw - std::min<int>(d.Left, cw));
  // Rows below the raster's bottom are skipped.
  for (int y = 0; y < d.Height && d.Top + y < ch; ++y) {
    if (copyW <= 0) break;
    const std::uint8_t* src = f.pixels.data() + static_cast<std::size_t>(y) * d.Width;
    // When the image covers the screen, Left is 0, so it starts each row at column 0.
    std::memcpy(bmp.row(d.Top + y) + (covers ? 0 : d.Left), src, static_cast<std::size_t>(copyW));
  }
  return bmp;
}

} // namespace framora
