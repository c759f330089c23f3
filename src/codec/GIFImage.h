#pragma once
// src/codec, the GUI-free image codec. This header is its entry: the GIF model and everything
// it is made of (GifColorMap.h, GifExtensions.h, GifFrame.h, FramePreparation.h).
//
// - Model and writer: GIFImage holds a GIF in memory; bitmaps become frames through
//   PrepareFrame (colour reduction: ColorReduction.h, Quantizer, Ditherer) and the image is
//   written by GifWriter.cpp with LzwEncoder; OptimizeColorMap merges the colour maps.
// - Readers: three GIF readers walk the file with one block walk (GifStructureReader over
//   GifBlockScanner, LzwDecoder) and differ only in gif::ReaderOptions: the model reader
//   (GifModelReader.cpp, GIFImage::LoadFromFile), the preview image (PreviewGIFImage) and the
//   GIF picture of the picture loader (GifPicture, chosen by Picture with the other decoders).
// - Players: Player.h composes frames for the preview player and a GIF picture's own animation.
// - Problems are CodecError with an ErrorCode (Error.h); Limits (Limits.h) bound what any
//   reader takes, handed in by its caller.
//
// The in-memory GIF image: logical screen, global colour map, frames with their local
// maps and extension blocks. Frames are filled from bitmaps (Add/Assign) or by the
// reader (LoadFromFile/LoadFromStream), and the whole image is written as a GIF file.
//
// Ownership: the image owns its frames, a frame owns its colour map and extensions.
// Frames and extensions keep a back link to their owner, so an image is neither
// copied nor moved; copy it with Assign.
#include "codec/Bitmap.h"
#include "codec/ColorReduction.h"
#include "codec/Error.h"
#include "codec/FramePreparation.h"
#include "codec/GifColorMap.h"
#include "codec/GifExtensions.h"
#include "codec/GifFrame.h"
#include "codec/Limits.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace framora {

class GIFHeader {
public:
  LogicalScreenDescriptor& Descriptor() { return descriptor_; }
  const LogicalScreenDescriptor& Descriptor() const { return descriptor_; }
  GIFGlobalColorMap& ColorMap() { return colorMap_; }
  const GIFGlobalColorMap& ColorMap() const { return colorMap_; }
  // The three version letters as read ("87a", "89a", or whatever the file had); the writer
  // decides its own version from the frames.
  std::string Version = "87a";

private:
  LogicalScreenDescriptor descriptor_;
  GIFGlobalColorMap colorMap_;
};

// ---------------------------------------------------------------------------------------
// The image

class GIFImage {
public:
  GIFImage();
  ~GIFImage();
  GIFImage(const GIFImage&) = delete;
  GIFImage& operator=(const GIFImage&) = delete;

  GIFHeader& Header() { return header_; }
  const GIFHeader& Header() const { return header_; }
  GIFGlobalColorMap& GlobalColorMap() { return header_.ColorMap(); }
  const GIFGlobalColorMap& GlobalColorMap() const { return header_.ColorMap(); }
  GIFImageList& Images() { return images_; }
  const GIFImageList& Images() const { return images_; }

  int Width() const { return header_.Descriptor().ScreenWidth; }
  int Height() const { return header_.Descriptor().ScreenHeight; }
  // A value outside 0..65535 becomes 0; then raised to the largest Left + Width (Top + Height)
  // of the frames.
  void SetWidth(int value);
  void SetHeight(int value);
  // Grows the logical screen to hold the frame (warning when a grown side was not 0).
  void GrowScreenFor(const GIFFrame& frame);

  // Pixel data of all frames.
  std::size_t PixelCount() const;
  // Largest BitsPerPixel of the global map and of all local maps.
  int BitsPerPixel() const;

  TColorReduction ColorReduction = rmQuantize;
  int ReductionBits = 8;
  TDitherMode DitherMode = dmFloydSteinberg;
  ReductionSettings Reduction() const { return {ColorReduction, DitherMode, ReductionBits, {}}; }

  // The bounds of what its readers take and its writer writes.
  framora::Limits limits;

  // Receives every problem as a CodecError; without it, warnings are dropped. Errors are thrown
  // in any case (after the callback has seen them).
  WarningCallback OnWarning;
  void Warning(Severity severity, ErrorCode code, std::vector<std::string> details = {}) const;
  // The same for a problem raised elsewhere (a reader's or the encoder's error keeps its code).
  void Report(Severity severity, const CodecError& problem) const;

  // Adding frames. Each returns the new frame (the last one for an image source). A failure
  // leaves the image as it was. A frame that would take the image's pixels beyond what the
  // readers take (limits.maxTotalPixels) is refused with FramesTooLarge.
  GIFFrame& Add(const Bitmap& bitmap);
  GIFFrame& Add(const PreparedFrame& prepared);
  GIFFrame& Add(PreparedFrame&& prepared);  // takes the pixels over instead of copying them
  GIFFrame& Add(const GIFImage& source);
  GIFFrame& Add(const GIFFrame& source);
  // Clears the image, then makes one frame (bitmap) or copies header, settings and frames.
  void Assign(const Bitmap& bitmap);
  void Assign(const GIFImage& source);
  // Frames, global map and screen descriptor.
  void Clear();

  // Merges all colour maps into one global map ordered by use (ColorMapOptimizer.cpp).
  void OptimizeColorMap();
  // The same with its per-frame passes (counting the colours, remapping the pixels) handed to
  // forEach, which must have run job(i) once for every i in 0..count-1, on any threads,
  // before it returns. A job touches only its own frame.
  using ForEachFrame = std::function<void(int count, const std::function<void(int)>& job)>;
  void OptimizeColorMap(const ForEachFrame& forEach);

  // Writes the GIF file; SaveToFile replaces the file only when writing succeeded. An image
  // its own readers would refuse (limits) is not written (FrameTooLarge, FramesTooLarge).
  void SaveToFile(const std::string& fileName);
  void SaveToStream(std::ostream& stream);
  std::vector<std::uint8_t> SaveToBytes();

  // Frame data encoded ahead of writing: frame `index`'s image data as the writer stores it
  // (LZW minimum code size, data sub-blocks, terminating zero); nothing for an empty frame.
  // It only reads the image, so several threads may encode different frames at once; a
  // problem is thrown as CodecError without reaching OnWarning.
  std::vector<std::uint8_t> EncodeFrameData(int index) const;
  // Writing with such data: entry i stands for frame i's image data when it is not empty;
  // frames without an entry are encoded here, with their problems reported as usual.
  using EncodedFrames = std::vector<std::vector<std::uint8_t>>;
  std::vector<std::uint8_t> SaveToBytes(const EncodedFrames& encoded);
  void SaveToFile(const std::string& fileName, const EncodedFrames& encoded);

  // Reading (defined with the GIF reader): clears the image first.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(std::istream& stream);

private:
  friend class GIFFrame;
  GIFHeader header_;
  GIFImageList images_;
};

} // namespace framora
