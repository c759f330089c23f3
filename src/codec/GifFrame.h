#pragma once
// One image block of a GIF: its descriptor, pixels as colour indices, local colour map and
// the extension blocks before it; and the ordered list of an image's frames.
#include "codec/GifBlocks.h"
#include "codec/GifColorMap.h"
#include "codec/GifExtensions.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace framora {

class GIFImage;

class GIFFrame {
public:
  // Creates a frame appended to the image's frames.
  static GIFFrame& Create(GIFImage& image);

  GIFFrame(const GIFFrame&) = delete;
  GIFFrame& operator=(const GIFFrame&) = delete;

  GIFImage& Image() const { return *image_; }
  ImageDescriptor& Descriptor() { return descriptor_; }
  const ImageDescriptor& Descriptor() const { return descriptor_; }
  int Left() const { return descriptor_.Left; }
  int Top() const { return descriptor_.Top; }
  int Width() const { return descriptor_.Width; }
  int Height() const { return descriptor_.Height; }
  void SetLeft(int v) { descriptor_.Left = static_cast<std::uint16_t>(v); }
  void SetTop(int v) { descriptor_.Top = static_cast<std::uint16_t>(v); }
  // Sets the size and the pixel data together (Width × Height indices, rows from the top).
  // InvalidArgument when the sizes disagree or are beyond 65535.
  void SetPixelData(int width, int height, std::vector<std::uint8_t> data);
  // Sets the descriptor size and makes the pixel data Width × Height bytes of `fill`.
  void SetSize(int width, int height, std::uint8_t fill = 0);

  std::vector<std::uint8_t>& Data() { return data_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::size_t DataSize() const { return data_.size(); }
  // The colour index at (x, y); ImageEmpty / BadPixelCoordinates.
  int Pixels(int x, int y) const;

  GIFLocalColorMap& ColorMap() { return colorMap_; }
  const GIFLocalColorMap& ColorMap() const { return colorMap_; }
  // The local map when it has entries, else the global one when that has, else the empty local map.
  GIFColorMap& ActiveColorMap();
  const GIFColorMap& ActiveColorMap() const;

  GIFExtensionList& Extensions() { return extensions_; }
  const GIFExtensionList& Extensions() const { return extensions_; }
  // The first graphic control block created for the frame, or nullptr.
  GIFGraphicControlExtension* GraphicControlExtension() const { return gce_; }

  bool Interlaced() const { return descriptor_.PackedFields & 0x40; }
  void SetInterlaced(bool value);
  bool Empty() const { return data_.empty() || descriptor_.Width == 0 || descriptor_.Height == 0; }
  // 2 (89a) when the frame has an extension block or an optimised local map, else 1 (87a).
  int GetVersion() const;

  // Copies position, size, pixels, the source's active map as local map and all extensions.
  void Assign(const GIFFrame& source);

private:
  friend class GIFImage;
  friend class GIFImageList;
  friend class GIFExtensionList;
  explicit GIFFrame(GIFImage& image) : image_(&image), extensions_(*this) {}

  GIFImage* image_;
  ImageDescriptor descriptor_;
  std::vector<std::uint8_t> data_;
  GIFLocalColorMap colorMap_;
  GIFExtensionList extensions_;
  GIFGraphicControlExtension* gce_ = nullptr;
};

class GIFImageList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  GIFFrame& Frames(int index) const { return *CheckedAt(items_, index, "frame index"); }
  GIFFrame& operator[](int index) const { return Frames(index); }
  // Releases the frame.
  void Delete(int index);
  void Clear() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  friend class GIFImage;
  friend class GIFFrame;
  std::vector<std::unique_ptr<GIFFrame>> items_;
};

} // namespace framora
