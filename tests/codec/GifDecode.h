/*
 * Reads a GIF through giflib into plain structs that tests can compare field by field.
 * DecodeWithGiflib opens the path and reads every image. For each image it copies the placement,
 * graphic control values, counts of control and NETSCAPE2.0 blocks, and both the palette indices
 * and their RGB expansion. If opening or reading fails, it returns ok=false with giflib's error
 * text and no frames.
 */
#pragma once
// giflib as an independent reader of the GIFs the production commands write.
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace framora::test {

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = -1;            // hundredths; -1 without a graphic control block
  // -1 without a graphic control block.
  int disposal = -1;
  int transparentIndex = -1; // -1 none
  std::vector<std::uint8_t> rgb; // the frame's own pixels through its active map, 3 bytes each
  // The raw palette indices, width*height of them in giflib's raster order.
  std::vector<std::uint8_t> indices;
  int loopBlocks = 0;        // NETSCAPE2.0 blocks before this frame
  int loopCount = -1;        // of the last of them
  int controlBlocks = 0;     // graphic control blocks before this frame
};

// ok is set only after every image has been copied; width and height are the logical screen size.
struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  std::vector<DecodedFrame> frames;
};

inline DecodedGif DecodeWithGiflib(const std::string& path) {
  DecodedGif out;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) {
    out.error = GifErrorString(err);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    out.error = GifErrorString(gif->Error);
    // The handle is closed before returning on a read failure too.
    DGifCloseFile(gif, &err);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    DecodedFrame f;
    f.left = s.ImageDesc.Left;
    f.top = s.ImageDesc.Top;
    f.width = s.ImageDesc.Width;
    f.height = s.ImageDesc.Height;
    GraphicsControlBlock gcb;
    // Returns GIF_ERROR when the image has no graphic control block, which leaves the -1 defaults
    // in place.
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.delay = gcb.DelayTime;
      f.disposal = gcb.DisposalMode;
      f.transparentIndex = gcb.TransparentColor;
    }
    for (int e = 0; e < s.ExtensionBlockCount; ++e)
      if (s.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE) ++f.controlBlocks;
    // Stops one block early because the loop count sits in the block after the NETSCAPE2.0
    // identifier. An identifier in the last block is not counted.
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = s.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0") {
        const ExtensionBlock& d = s.ExtensionBlocks[e + 1];
        ++f.loopBlocks;
        // The count is little-endian after the sub-block's first byte. Bytes {1, 0x10, 0x27} give
        // 0x2710 = 10000.
        if (d.ByteCount >= 3) f.loopCount = d.Bytes[1] | (d.Bytes[2] << 8);
      }
    }
    // The image's local map takes precedence over the global one. With neither, every pixel comes
    // out black.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    // Both sides are widened before multiplying so a large frame, such as 65535×65535, cannot
    // overflow int.
    const std::size_t n = std::size_t(f.width) * std::size_t(f.height);
    f.indices.assign(s.RasterBits, s.RasterBits + n);
    for (std::size_t p = 0; p < n; ++p) {
      const int idx = s.RasterBits[p];
      GifColorType c{0, 0, 0};
      // An index outside the map also yields black.
      if (map && idx < map->ColorCount) c = map->Colors[idx];
      f.rgb.push_back(c.Red);
      f.rgb.push_back(c.Green);
      f.rgb.push_back(c.Blue);
    }
    out.frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &err);
  out.ok = true;
  return out;
}

} // namespace framora::test
