/*
 * Holds one GIF image block: the frames live in the image's frame list and are owned there, so
 * Create is the public way to make one. The descriptor's Width and Height and the pixel vector are
 * set together by SetPixelData, which checks that they match. ActiveColorMap picks the local map
 * first and falls back to the image's global map, and Assign reads that choice. Assign copies
 * another frame field by field and clones its extensions.
 */
#include "codec/GifFrame.h"

#include "codec/GIFImage.h"

namespace framora {

GIFFrame& GIFFrame::Create(GIFImage& image) {
  // The constructor is private. The list holds the frame through a unique_ptr, so the returned
  // reference stays valid until Delete or Clear erases that entry.
  image.images_.items_.push_back(std::unique_ptr<GIFFrame>(new GIFFrame(image)));
  return *image.images_.items_.back();
}

void GIFFrame::SetPixelData(int width, int height, std::vector<std::uint8_t> data) {
  // Both sizes are stored in 16-bit descriptor fields, so they must be within 0..65535. For
  // example, 3 × 2 needs exactly 6 data bytes.
  if (width < 0 || height < 0 || width > 65535 || height > 65535) throw CodecError(ErrorCode::InvalidArgument, {"frame size"});
  if (data.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw CodecError(ErrorCode::InvalidArgument, {"pixel data does not match the frame size"});
  descriptor_.Width = static_cast<std::uint16_t>(width);
  descriptor_.Height = static_cast<std::uint16_t>(height);
  data_ = std::move(data);
}

void GIFFrame::SetSize(int width, int height, std::uint8_t fill) {
  // This check runs before the allocation because a negative int cast to size_t would request a
  // huge vector before SetPixelData could reject it.
  if (width < 0 || height < 0 || width > 65535 || height > 65535) throw CodecError(ErrorCode::InvalidArgument, {"frame size"});
  SetPixelData(width, height,
               std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill));
}

int GIFFrame::Pixels(int x, int y) const {
  if (Empty() || data_.size() < static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()))
    Image().Warning(gsError, ErrorCode::ImageEmpty);
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) Image().Warning(gsError, ErrorCode::BadPixelCoordinates);
  // Pixels are stored row by row, so (2, 1) in a frame 4 wide is index 1 × 4 + 2 = 6.
  return data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) + static_cast<std::size_t>(x)];
}

GIFColorMap& GIFFrame::ActiveColorMap() {
  if (!colorMap_.Empty()) return colorMap_;
  if (!image_->GlobalColorMap().Empty()) return image_->GlobalColorMap();
  // When neither map has entries, the empty local map is returned, so callers still get a valid
  // reference.
  return colorMap_;
}

const GIFColorMap& GIFFrame::ActiveColorMap() const {
  if (!colorMap_.Empty()) return colorMap_;
  if (!image_->GlobalColorMap().Empty()) return image_->GlobalColorMap();
  return colorMap_;
}

void GIFFrame::SetInterlaced(bool value) {
  // Bit 0x40 of PackedFields is the interlace flag. The other bits are kept unchanged.
  descriptor_.PackedFields =
      static_cast<std::uint8_t>(value ? (descriptor_.PackedFields | 0x40) : (descriptor_.PackedFields & ~0x40));
}

int GIFFrame::GetVersion() const { return (extensions_.Count() > 0 || colorMap_.Optimized()) ? 2 : 1; }

void GIFFrame::Assign(const GIFFrame& source) {
  // Copying onto itself would clear this frame's extensions before they could be cloned.
  if (&source == this) return;
  descriptor_.Left = source.descriptor_.Left;
  descriptor_.Top = source.descriptor_.Top;
  descriptor_.Width = source.descriptor_.Width;
  descriptor_.Height = source.descriptor_.Height;
  descriptor_.PackedFields = source.descriptor_.PackedFields;
  data_ = source.data_;
  // The source's effective map becomes this frame's local map. A source that used the global map
  // therefore gets its own copy of it.
  const GIFColorMap& map = source.ActiveColorMap();
  colorMap_.Assign(map.Data());
  colorMap_.SetOptimized(map.Optimized());
  extensions_.Clear();
  for (const auto& e : source.extensions_) extensions_.Add(e->Clone());
}

void GIFImageList::Delete(int index) {
  // Erasing the entry destroys the frame, so any reference to it becomes invalid.
  if (index < 0 || index >= Count()) throw CodecError(ErrorCode::InvalidArgument, {"frame index"});
  items_.erase(items_.begin() + index);
}

} // namespace framora
