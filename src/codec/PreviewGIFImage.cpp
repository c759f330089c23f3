/*
 * Loads a GIF for preview and decodes each frame's pixels only when they are first asked for.
 * parse resets the image, runs the structure reader over the whole file and hands the result to
 * build, which turns every image that has data into a PreviewGIFFrame holding a shared pointer to
 * the file bytes and the offset of its LZW data. PreviewGIFFrame::Bitmap decodes on demand, then
 * noteDecoded keeps the total of decoded bytes within the cache budget by dropping other frames'
 * bitmaps. The first frame is decoded during parse, so a file whose first frame cannot be decoded
 * loses that frame and reports the error.
 */
#include "codec/PreviewGIFImage.h"

#include "codec/GifStructureReader.h"
#include "codec/InputFile.h"
#include "codec/LzwDecoder.h"

#include <algorithm>
#include <cstring>

namespace framora {

namespace {

// Makes palette[index] differ from every other entry by stepping its first byte,
// upwards first, then downwards from where it started. A palette holds at most 256
// entries, so a free value always exists.
void makeUnique(std::vector<Rgb>& palette, std::size_t index) {
  // True when some entry other than index itself equals c, so the entry's own value never counts
  // as taken.
  auto taken = [&](const Rgb& c) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (i != index && palette[i] == c) return true;
    return false;
  };
  Rgb c = palette[index];
  if (!taken(c)) return;
  const int start = c.r;
  // For example, with r at 200 and (201,g,b) also present but (202,g,b) absent, the entry becomes
  // (202,g,b); only r changes, so g and b stay as they were.
  for (int r = start + 1; r <= 255; ++r) {
    c.r = static_cast<std::uint8_t>(r);
    if (!taken(c)) { palette[index] = c; return; }
  }
  for (int r = start - 1; r >= 0; --r) {
    c.r = static_cast<std::uint8_t>(r);
    if (!taken(c)) { palette[index] = c; return; }
  }
}

} // namespace

// ---------------------------------------------------------------- frame

const framora::Bitmap& PreviewGIFFrame::Bitmap() const {
  // Decodes at most once per drop from the cache; decode errors are raised through AsOrigin under
  // ErrorOrigin::Preview.
  if (!decoded_) AsOrigin(ErrorOrigin::Preview, [this] { decode(); });
  return bitmap_;
}

void PreviewGIFFrame::decode() const {
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (owner_ && pixels > owner_->limits.maxFramePixels) throw CodecError(ErrorCode::FrameTooLargeToDecode);
  framora::Bitmap bmp(width_, height_, 8);
  bmp.palette() = palette_;
  // Every pixel starts as the transparent index, or 0 without one, so whatever the decoder does
  // not reach keeps that value.
  const std::uint8_t fill = transparentIndex_ ? static_cast<std::uint8_t>(*transparentIndex_) : 0;
  std::fill(bmp.data().begin(), bmp.data().end(), fill);

  bool damaged = false;
  if (pixels > 0) {
    gif::GifBlockScanner scan(file_->data(), file_->size());
    scan.seek(dataOffset_);
    std::uint8_t codeSize = 0;
    if (!scan.readU8(codeSize)) {
      damaged = true;
    } else {
      int c = codeSize;
      // An out-of-range LZW code size is forced into 2..9 instead of failing; for example, 12
      // decodes as 9 and the frame is marked damaged.
      if (owner_->options().clampCodeSize && (c < 2 || c > 9)) {
        c = std::clamp(c, 2, 9);
        damaged = true;
      }
      std::vector<std::uint8_t> lzw;
      if (!scan.collectSubBlocks(lzw)) damaged = true;
      std::vector<std::uint8_t> rows;
      std::uint8_t* target = bmp.data().data();
      // Interlaced rows arrive out of order, so they are decoded into a scratch buffer pre-filled
      // with the same value, then reordered into the bitmap.
      if (interlaced_) { rows.assign(pixels, fill); target = rows.data(); }
      LzwDecoder decoder;
      const auto r = decoder.decode(lzw.data(), lzw.size(), c, target, pixels);
      // A short or broken stream still yields a picture: the pixels written so far are kept and
      // only the damage flag is set.
      if (r.status != LzwDecoder::Status::Complete || r.written < pixels) damaged = true;
      if (interlaced_) gif::deinterlace(rows.data(), bmp.data().data(), width_, height_);
    }
  }
  bitmap_ = std::move(bmp);
  decoded_ = true;
  // The flag only ever turns on, so a later clean decode of the same frame does not clear it.
  corrupted_ = corrupted_ || damaged;
  if (owner_) owner_->noteDecoded(this);
}

// ---------------------------------------------------------------- image

void PreviewGIFImage::noteDecoded(const PreviewGIFFrame* frame) {
  // The bitmap holds 8-bit indices, so its byte count equals its pixel count.
  decodedPixels_ += frame->bitmap_.data().size();
  if (decodedPixels_ <= limits.maxCachedPixels) return;
  // Over budget: keep only this frame decoded, the others decode again when needed.
  for (auto& f : frames_) {
    if (f.get() == frame || !f->decoded_) continue;
    f->bitmap_ = framora::Bitmap();
    f->decoded_ = false;
  }
  // After the eviction only this frame counts toward the budget.
  decodedPixels_ = frame->bitmap_.data().size();
}

// Unlike Clear, reset does not call OnChange, so parse can reset silently and report once at the
// end.
void PreviewGIFImage::reset() {
  frames_.clear();
  frameIndex_ = -1;
  screenWidth_ = screenHeight_ = 0;
  backgroundColor_.reset();
  looping_ = false;
  repeatCount_ = 0;
  version_ = gvUnknown;
  truncated_ = false;
  comments_.clear();
  decodedPixels_ = 0;
}

void PreviewGIFImage::Clear() {
  reset();
  if (OnChange) OnChange();
}

void PreviewGIFImage::SetFrameIndex(int i) {
  if (frames_.empty()) { frameIndex_ = -1; return; }
  // With 5 frames, 9 becomes 4 and -3 becomes 0.
  frameIndex_ = std::clamp(i, 0, Count() - 1);
}

int PreviewGIFImage::Width() const {
  return frameIndex_ >= 0 && frameIndex_ < Count() ? frames_[static_cast<std::size_t>(frameIndex_)]->Width() : 0;
}

int PreviewGIFImage::Height() const {
  return frameIndex_ >= 0 && frameIndex_ < Count() ? frames_[static_cast<std::size_t>(frameIndex_)]->Height() : 0;
}

bool PreviewGIFImage::Transparent() const {
  return std::any_of(frames_.begin(), frames_.end(), [](const auto& f) { return f->TransparentColor().has_value(); });
}

bool PreviewGIFImage::Corrupted() const {
  return std::any_of(frames_.begin(), frames_.end(), [](const auto& f) { return f->Corrupted(); });
}

InputRules PreviewGIFImage::inputRules() {
  InputRules rules;
  rules.maxBytes = limits.maxFileBytes();
  rules.headBytes = 6;
  // A wrong start fails as parsing would, leaving the image empty.
  rules.checkHead = [this](const std::uint8_t* head, std::size_t size) {
    // Only the six head bytes reach this check; parse on them alone resets the image before
    // failing.
    if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0)
      parse(std::make_shared<const std::vector<std::uint8_t>>(head, head + size));
  };
  return rules;
}

void PreviewGIFImage::LoadFromFile(const std::string& fileName) {
  AsOrigin(ErrorOrigin::Preview,
           [&] { parse(std::make_shared<const std::vector<std::uint8_t>>(ReadInputFile(fileName, inputRules()))); });
}

void PreviewGIFImage::LoadFromStream(std::istream& in) {
  AsOrigin(ErrorOrigin::Preview,
           [&] { parse(std::make_shared<const std::vector<std::uint8_t>>(ReadInputStream(in, inputRules()))); });
}

void PreviewGIFImage::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
  AsOrigin(ErrorOrigin::Preview, [&] { parse(std::make_shared<const std::vector<std::uint8_t>>(data, data + size)); });
}

gif::ReaderOptions PreviewGIFImage::options() const { return gif::ReaderOptions::Preview(limits); }

void PreviewGIFImage::build(const gif::RawImage& raw, const std::shared_ptr<const std::vector<std::uint8_t>>& file) {
  if (std::memcmp(raw.signature, "GIF87a", 6) == 0) version_ = gv87a;
  else if (std::memcmp(raw.signature, "GIF89a", 6) == 0) version_ = gv89a;
  screenWidth_ = raw.screen.ScreenWidth;
  screenHeight_ = raw.screen.ScreenHeight;
  // An index outside the global table leaves no background colour; for example, index 5 with a
  // 4-entry table.
  if (raw.screen.BackgroundColorIndex < raw.globalTable.size()) backgroundColor_ = raw.globalTable[raw.screen.BackgroundColorIndex];
  truncated_ = raw.truncated;
  std::vector<GIFGCERec> pending;  // graphic control blocks since the previous image
  for (const gif::RawFrame& rf : raw.frames) {
    for (const gif::RawExtension& e : rf.extensions) {
      switch (e.label) {
      case gif::kLabelGraphicControl: pending.push_back(e.gc); break;
      // A plain text block consumes the control blocks before it, so they do not reach the next
      // image.
      case gif::kLabelPlainText: pending.clear(); break;
      case gif::kLabelComment: {
        std::string text;
        for (const auto& block : e.subBlocks) text.append(block.begin(), block.end());
        comments_.push_back(std::move(text));
        break;
      }
      case gif::kLabelApplication:
        if (e.hasLoops && !looping_) {  // the first loop block counts
          looping_ = true;
          // The repeat count is capped at 30000.
          repeatCount_ = std::min<int>(e.loops, 30000);
        }
        break;
      default: break;
      }
    }
    if (!rf.hasImage || rf.dataOffset == 0) continue;  // an image cut off before its data is no frame
    const ImageDescriptor& id = rf.descriptor;
    auto frame = std::make_unique<PreviewGIFFrame>();
    frame->owner_ = this;
    frame->file_ = file;
    frame->left_ = id.Left;
    frame->top_ = id.Top;
    frame->width_ = id.Width;
    frame->height_ = id.Height;
    frame->interlaced_ = id.Interlaced();
    frame->palette_ = id.HasLocalColorMap() ? rf.localTable : raw.globalTable;
    // The delay is the largest among all pending control blocks, in hundredths times 10 for ms;
    // delays 5 and 8 give 80. Disposal and transparency come from the last block alone.
    for (const auto& gc : pending) frame->animateInterval_ = std::max(frame->animateInterval_, 10 * gc.DelayTime);
    if (!pending.empty()) {
      const auto& gc = pending.back();
      frame->disposal_ = gc.DisposalMethod();
      // A transparent index beyond the palette is ignored. makeUnique runs first so that the
      // transparent colour matches no other entry of the frame's palette.
      if (gc.Transparent() && gc.TransparentColorIndex < frame->palette_.size()) {
        makeUnique(frame->palette_, gc.TransparentColorIndex);
        frame->transparentIndex_ = gc.TransparentColorIndex;
        frame->transparentColor_ = frame->palette_[gc.TransparentColorIndex];
      }
    }
    pending.clear();
    frame->dataOffset_ = rf.dataOffset;
    frames_.push_back(std::move(frame));
  }
}

void PreviewGIFImage::parse(const std::shared_ptr<const std::vector<std::uint8_t>>& file) {
  reset();
  gif::RawImage raw;
  try {
    gif::GifStructureReader(options(), nullptr).read(file->data(), file->size(), raw);
  } catch (const CodecError&) {
    build(raw, file);  // the frames read before the failure stay
    throw;
  }
  build(raw, file);
  if (!frames_.empty()) {
    frameIndex_ = 0;
    try {
      // The first frame is decoded at once; if that throws, it is removed, the index moves to the
      // next frame or to -1, and OnChange is not called.
      frames_.front()->Bitmap();
    } catch (...) {
      frames_.erase(frames_.begin());
      frameIndex_ = frames_.empty() ? -1 : 0;
      throw;
    }
  }
  if (OnChange) OnChange();
}

} // namespace framora
