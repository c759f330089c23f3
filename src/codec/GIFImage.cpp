/*
 * Builds and edits the in-memory GIF model: adding frames, copying images, sizing the logical
 * screen and routing problems to the warning callback. Every Add that creates a frame snapshots
 * the screen descriptor first. On any exception it removes the new frame from the end of the list
 * and restores the descriptor. Report is the single exit for problems: the callback sees each one,
 * and only gsError ones are thrown.
 */
#include "codec/GIFImage.h"

#include <algorithm>

namespace framora {

// Sums each frame's DataSize, the figure that CheckTotalSize compares with limits.maxTotalPixels.
std::size_t GIFImage::PixelCount() const {
  std::size_t n = 0;
  for (const auto& f : images_) n += f->DataSize();
  return n;
}

GIFImage::GIFImage() = default;
GIFImage::~GIFImage() = default;

void GIFImage::Warning(Severity severity, ErrorCode code, std::vector<std::string> details) const {
  Report(severity, CodecError(code, std::move(details)));
}

// The callback runs before the throw, so a gsError is seen by it and then thrown even when no
// callback is set.
void GIFImage::Report(Severity severity, const CodecError& problem) const {
  if (OnWarning) OnWarning(severity, problem);
  if (severity == gsError) throw problem;
}

void GIFImage::SetWidth(int value) {
  // A value of 70000 becomes 0; a frame at Left 10 with Width 100 then raises it to 110, and the
  // result is capped at 65535.
  if (value < 0 || value > 65535) value = 0;
  for (const auto& f : images_) value = std::max(value, f->Left() + f->Width());
  header_.Descriptor().ScreenWidth = static_cast<std::uint16_t>(std::min(value, 65535));
}

void GIFImage::SetHeight(int value) {
  if (value < 0 || value > 65535) value = 0;
  for (const auto& f : images_) value = std::max(value, f->Top() + f->Height());
  header_.Descriptor().ScreenHeight = static_cast<std::uint16_t>(std::min(value, 65535));
}

// The first frame placed on a 0×0 screen sets its size silently; only growing a side that was
// already set warns.
void GIFImage::GrowScreenFor(const GIFFrame& frame) {
  auto& d = header_.Descriptor();
  const int right = std::min(frame.Left() + frame.Width(), 65535);
  const int bottom = std::min(frame.Top() + frame.Height(), 65535);
  bool warn = false;
  if (d.ScreenWidth < right) {
    warn = warn || d.ScreenWidth != 0;
    d.ScreenWidth = static_cast<std::uint16_t>(right);
  }
  if (d.ScreenHeight < bottom) {
    warn = warn || d.ScreenHeight != 0;
    d.ScreenHeight = static_cast<std::uint16_t>(bottom);
  }
  if (warn) Warning(gsWarning, ErrorCode::ImageExceedsScreen);
}

int GIFImage::BitsPerPixel() const {
  int b = GlobalColorMap().BitsPerPixel();
  for (const auto& f : images_) b = std::max(b, f->ColorMap().BitsPerPixel());
  return b;
}

GIFFrame& GIFImage::Add(const Bitmap& bitmap) { return Add(PrepareFrame(bitmap, Reduction(), limits)); }

GIFFrame& GIFImage::Add(const PreparedFrame& prepared) { return Add(PreparedFrame(prepared)); }

// Report with gsError throws, so a refused frame fails before any frame is created.
GIFFrame& GIFImage::Add(PreparedFrame&& prepared) {
  try {
    CheckFrameSize(prepared.Width, prepared.Height, limits);
    CheckTotalSize(PixelCount() + prepared.Pixels.size(), limits);
  } catch (const CodecError& refusal) {
    Report(gsError, refusal);
  }
  const LogicalScreenDescriptor before = header_.Descriptor();
  GIFFrame& frame = GIFFrame::Create(*this);
  try {
    frame.SetPixelData(prepared.Width, prepared.Height, std::move(prepared.Pixels));
    frame.ColorMap().Assign(prepared.Colors);
    frame.ColorMap().SetOptimized(prepared.Optimized);
    // Warnings come after the pixels are set; a gsError among them throws and is undone below like
    // any other failure.
    for (const auto& [severity, code] : prepared.Warnings) Warning(severity, code);
    GrowScreenFor(frame);
    if (prepared.TransparentIndex) {
      GIFGraphicControlExtension& gce = GIFGraphicControlExtension::Create(frame);
      gce.Rec().TransparentColorIndex = *prepared.TransparentIndex;
      // Bit 0 of the packed fields is the GIF transparent colour flag, which makes
      // TransparentColorIndex count.
      gce.Rec().PackedFields |= 0x01;
    }
  } catch (...) {
    // The frame from Create is the last in the list, so removing the back entry removes it.
    images_.items_.pop_back();
    header_.Descriptor() = before;
    throw;
  }
  return frame;
}

GIFFrame& GIFImage::Add(const GIFFrame& source) {
  const LogicalScreenDescriptor before = header_.Descriptor();
  GIFFrame& frame = GIFFrame::Create(*this);
  try {
    frame.Assign(source);
    GrowScreenFor(frame);
  } catch (...) {
    images_.items_.pop_back();
    header_.Descriptor() = before;
    throw;
  }
  return frame;
}

GIFFrame& GIFImage::Add(const GIFImage& source) {
  const int n = source.Images().Count();
  // An empty source has no frame to return, so it is refused before anything is added.
  if (n == 0) throw CodecError(ErrorCode::ImageEmpty);
  GIFFrame* last = nullptr;
  for (int i = 0; i < n; ++i) last = &Add(source.Images().Frames(i));
  return *last;
}

void GIFImage::Clear() {
  images_.Clear();
  header_.ColorMap().Clear();
  header_.Descriptor() = LogicalScreenDescriptor{};
}

// Preparing before Clear means a bitmap that is too large or fails to reduce leaves the current
// image untouched.
void GIFImage::Assign(const Bitmap& bitmap) {
  PreparedFrame prepared = PrepareFrame(bitmap, Reduction(), limits);
  Clear();
  Add(prepared);
}

void GIFImage::Assign(const GIFImage& source) {
  // Without this guard, Clear would empty the source before it is copied.
  if (&source == this) return;
  Clear();
  header_.Descriptor() = source.header_.Descriptor();
  header_.ColorMap().Assign(source.GlobalColorMap().Data());
  header_.ColorMap().SetOptimized(source.GlobalColorMap().Optimized());
  header_.Version = source.header_.Version;
  ColorReduction = source.ColorReduction;
  ReductionBits = source.ReductionBits;
  DitherMode = source.DitherMode;
  limits = source.limits;
  // Frames are copied field by field with cloned extensions, without GrowScreenFor or warnings,
  // since the source's screen descriptor was already taken over.
  for (const auto& src : source.images_) {
    GIFFrame& f = GIFFrame::Create(*this);
    f.descriptor_ = src->descriptor_;
    f.data_ = src->data_;
    f.colorMap_.Assign(src->colorMap_.Data());
    f.colorMap_.SetOptimized(src->colorMap_.Optimized());
    for (const auto& e : src->extensions_) f.extensions_.Add(e->Clone());
  }
}

} // namespace framora
