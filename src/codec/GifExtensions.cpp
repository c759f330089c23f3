/*
 * Keeps each frame's extension blocks in an owning list together with the frame's gce_ link to one
 * graphic control block in it: the first one added, or after a deletion the first one remaining.
 * Add, Delete and Clear update that link whenever blocks come or go. Each block type is built only
 * through its Create, which appends it to the frame's list. Clone copies a block, frame pointer
 * included, without adding it anywhere. The graphic control setters edit packed bits in place and
 * check transparent indices against the frame's active colour map, growing that map or warning
 * through the frame's image.
 */
#include "codec/GifExtensions.h"

#include "codec/GIFImage.h"

namespace framora {

GIFExtension& GIFExtensionList::Add(std::unique_ptr<GIFExtension> extension) {
  // The back-pointer is overwritten with this list's frame, so a block cloned from another frame
  // is re-parented here.
  extension->frame_ = frame_;
  GIFExtension& added = *extension;
  items_.push_back(std::move(extension));
  if (auto* gce = dynamic_cast<GIFGraphicControlExtension*>(&added)) {
    if (frame_->gce_ == nullptr) {
      frame_->gce_ = gce;
    } else {
      // Kept and written, but not the frame's block.
      frame_->Image().Warning(gsWarning, ErrorCode::MultipleGraphicControl);
    }
  }
  return added;
}

void GIFExtensionList::Delete(int index) {
  if (index < 0 || index >= Count()) throw CodecError(ErrorCode::InvalidArgument, {"extension index"});
  // The link is tested before the erase because the erase destroys the block gce_ may point at.
  // Afterwards the first remaining graphic control block, if any, becomes the frame's.
  const bool wasLinked = items_[static_cast<std::size_t>(index)].get() == frame_->gce_;
  items_.erase(items_.begin() + index);
  if (wasLinked) {
    frame_->gce_ = nullptr;
    for (auto& e : items_)
      if (auto* gce = dynamic_cast<GIFGraphicControlExtension*>(e.get())) {
        frame_->gce_ = gce;
        break;
      }
  }
}

void GIFExtensionList::Clear() {
  items_.clear();
  // No graphic control block is left, so the link is reset to keep it from dangling.
  frame_->gce_ = nullptr;
}

// The constructor is private, so blocks come only from Create, which hands ownership to the
// frame's list and returns the stored block.
GIFGraphicControlExtension& GIFGraphicControlExtension::Create(GIFFrame& frame) {
  return static_cast<GIFGraphicControlExtension&>(
      frame.Extensions().Add(std::unique_ptr<GIFExtension>(new GIFGraphicControlExtension(frame))));
}

// The copy keeps the same frame pointer and stays out of every list until it is passed to Add.
std::unique_ptr<GIFExtension> GIFGraphicControlExtension::Clone() const {
  return std::unique_ptr<GIFExtension>(new GIFGraphicControlExtension(*this));
}

void GIFGraphicControlExtension::SetDisposal(int method) {
  // Bits 2..4 are cleared and then refilled: method 2 turns packed 0x1D into 0x09, and only the
  // low 3 bits of method are used.
  rec_.PackedFields = static_cast<std::uint8_t>((rec_.PackedFields & ~0x1C) | ((method & 7) << 2));
}

void GIFGraphicControlExtension::SetUserInput(bool value) {
  rec_.PackedFields = static_cast<std::uint8_t>(value ? (rec_.PackedFields | 0x02) : (rec_.PackedFields & ~0x02));
}

void GIFGraphicControlExtension::SetTransparent(bool value) {
  // Reapplying the index rule brings the stored index back in line with a map that may have
  // changed since the index was set.
  if (value) {
    rec_.PackedFields |= 0x01;
    SetTransparentColorIndex(rec_.TransparentColorIndex);
  } else {
    rec_.PackedFields &= static_cast<std::uint8_t>(~0x01);
  }
}

// With a 4-colour map, 4 appends a black entry and is kept, while 5 and 300 become 0. With an
// empty map any index from 0 to 255 is kept unchecked.
void GIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  GIFColorMap& map = Frame().ActiveColorMap();
  const int m = map.Count();
  if (index < 0 || index > 255) {
    Frame().Image().Warning(gsWarning, ErrorCode::BadColorIndex);
    index = 0;
  } else if (m > 0 && index >= m) {
    if (index == m && m < GIFColorMap::kMaxColors) {
      map.Add(Rgb{});
      Frame().Image().Warning(gsWarning, ErrorCode::ColorIndexExtended);
    } else {
      Frame().Image().Warning(gsWarning, ErrorCode::BadColorIndex);
      index = 0;
    }
  }
  rec_.TransparentColorIndex = static_cast<std::uint8_t>(index);
}

Rgb GIFGraphicControlExtension::TransparentColor() const {
  const GIFColorMap& map = Frame().ActiveColorMap();
  if (rec_.TransparentColorIndex >= map.Count()) Frame().Image().Warning(gsError, ErrorCode::BadColorIndex);
  return map.Colors(rec_.TransparentColorIndex);
}

void GIFGraphicControlExtension::SetTransparentColor(Rgb color) {
  GIFColorMap& map = Frame().ActiveColorMap();
  // On a full map Add throws ColorMapOverflow, so TransparentColorIndex keeps its old value.
  int index = map.Optimized() ? map.IndexOf(color) : map.LastIndexOf(color);
  if (index < 0) {
    if (map.Count() >= GIFColorMap::kMaxColors) Frame().Image().Warning(gsError, ErrorCode::ColorMapOverflow);
    index = map.Add(color);
  }
  rec_.TransparentColorIndex = static_cast<std::uint8_t>(index);
}

GIFTextExtension& GIFTextExtension::Create(GIFFrame& frame, GIFSubBlocks subBlocks) {
  auto* e = new GIFTextExtension(frame);
  e->SubBlocks = std::move(subBlocks);
  return static_cast<GIFTextExtension&>(frame.Extensions().Add(std::unique_ptr<GIFExtension>(e)));
}

std::unique_ptr<GIFExtension> GIFTextExtension::Clone() const {
  return std::unique_ptr<GIFExtension>(new GIFTextExtension(*this));
}

GIFCommentExtension& GIFCommentExtension::Create(GIFFrame& frame, GIFSubBlocks subBlocks) {
  auto* e = new GIFCommentExtension(frame);
  e->SubBlocks = std::move(subBlocks);
  return static_cast<GIFCommentExtension&>(frame.Extensions().Add(std::unique_ptr<GIFExtension>(e)));
}

std::unique_ptr<GIFExtension> GIFCommentExtension::Clone() const {
  return std::unique_ptr<GIFExtension>(new GIFCommentExtension(*this));
}

// Sub-blocks are concatenated with no separator, and their bytes become chars as they stand.
std::string GIFCommentExtension::Text() const {
  std::string s;
  for (const auto& b : SubBlocks) s.append(b.begin(), b.end());
  return s;
}

GIFAppExtNSLoop& GIFAppExtNSLoop::Create(GIFFrame& frame) {
  return static_cast<GIFAppExtNSLoop&>(
      frame.Extensions().Add(std::unique_ptr<GIFExtension>(new GIFAppExtNSLoop(frame))));
}

std::unique_ptr<GIFExtension> GIFAppExtNSLoop::Clone() const {
  return std::unique_ptr<GIFExtension>(new GIFAppExtNSLoop(*this));
}

GIFUnknownAppExtension& GIFUnknownAppExtension::Create(GIFFrame& frame, std::string identifier,
                                                       std::string authentication, GIFSubBlocks subBlocks) {
  auto* e = new GIFUnknownAppExtension(frame, std::move(identifier), std::move(authentication));
  e->SubBlocks = std::move(subBlocks);
  return static_cast<GIFUnknownAppExtension&>(frame.Extensions().Add(std::unique_ptr<GIFExtension>(e)));
}

std::unique_ptr<GIFExtension> GIFUnknownAppExtension::Clone() const {
  return std::unique_ptr<GIFExtension>(new GIFUnknownAppExtension(*this));
}

} // namespace framora
