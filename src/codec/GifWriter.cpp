// Serialising the model as a GIF file.
#include "codec/FileReplace.h"
#include "codec/GIFImage.h"
#include "codec/GifBlockScanner.h"
#include "codec/GifBlocks.h"
#include "codec/LzwEncoder.h"

#include <ostream>

namespace framora {

namespace {

using namespace gif;

void PutSubBlocks(std::vector<std::uint8_t>& out, const GIFSubBlocks& blocks) {
  for (const auto& b : blocks) {
    // A block longer than a sub-block can hold is split; empty ones would end the block early.
    for (std::size_t pos = 0; pos < b.size(); pos += 255) {
      const std::size_t n = std::min<std::size_t>(255, b.size() - pos);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(pos), b.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
  }
}

// The table padded with black to 2^BitsPerPixel entries.
void PutColorTable(std::vector<std::uint8_t>& out, const GIFColorMap& map) {
  gif::PutColorTable(out, map.Data(), map.BitsPerPixel());
}

// The image data block of a non-empty frame; problems are thrown as CodecError.
void PutImageData(std::vector<std::uint8_t>& out, const GIFFrame& f, int imageBits) {
  const std::size_t pixels = static_cast<std::size_t>(f.Width()) * static_cast<std::size_t>(f.Height());
  if (f.Data().size() < pixels) throw CodecError(ErrorCode::BadImageSize);
  const GIFLocalColorMap& local = f.ColorMap();
  const int bits = local.Empty() ? imageBits : local.BitsPerPixel();
  const int codeSize = bits < 2 ? 2 : bits;
  const int limit = local.Empty() ? (1 << imageBits) : local.Count();
  out.push_back(static_cast<std::uint8_t>(codeSize));  // written in place: the data is most of the file
  if (f.Interlaced()) {
    std::vector<std::uint8_t> rows(pixels);
    gif::interlace(f.Data().data(), rows.data(), f.Width(), f.Height());
    LzwEncode(rows.data(), pixels, codeSize, limit, out);
  } else {
    LzwEncode(f.Data().data(), pixels, codeSize, limit, out);
  }
  out.push_back(kBlockTerminator);
}

} // namespace

void GIFGraphicControlExtension::SaveToBytes(std::vector<std::uint8_t>& out) const { PutGraphicControl(out, rec_); }

void GIFTextExtension::SaveToBytes(std::vector<std::uint8_t>& out) const {
  out.push_back(kExtensionIntroducer);
  out.push_back(kLabel);
  PutSubBlocks(out, SubBlocks);
  out.push_back(kBlockTerminator);
}

void GIFCommentExtension::SaveToBytes(std::vector<std::uint8_t>& out) const {
  out.push_back(kExtensionIntroducer);
  out.push_back(kLabel);
  PutSubBlocks(out, SubBlocks);
  out.push_back(kBlockTerminator);
}

void GIFApplicationExtension::SaveToBytes(std::vector<std::uint8_t>& out) const {
  PutApplicationHeader(out, Identifier, Authentication);
  SaveData(out);
  out.push_back(kBlockTerminator);
}

void GIFAppExtNSLoop::SaveData(std::vector<std::uint8_t>& out) const { PutLoopSubBlocks(out, loops_, bufferSize_); }

void GIFUnknownAppExtension::SaveData(std::vector<std::uint8_t>& out) const { PutSubBlocks(out, SubBlocks); }

std::vector<std::uint8_t> GIFImage::EncodeFrameData(int index) const {
  std::vector<std::uint8_t> out;
  const GIFFrame& f = images_.Frames(index);
  if (!f.Empty()) PutImageData(out, f, BitsPerPixel());
  return out;
}

std::vector<std::uint8_t> GIFImage::SaveToBytes() { return SaveToBytes(EncodedFrames{}); }

std::vector<std::uint8_t> GIFImage::SaveToBytes(const EncodedFrames& encoded) {
  if (images_.Count() == 0) Warning(gsError, ErrorCode::EmptyImage);
  // What the readers would refuse is not written.
  try {
    for (const auto& f : images_)
      if (!f->Empty()) CheckFrameSize(f->Width(), f->Height(), limits);
    CheckTotalSize(PixelCount(), limits);
  } catch (const CodecError& refusal) {
    Report(gsError, refusal);
  }

  std::vector<std::uint8_t> out;
  // Frame data encoded ahead is most of the file: one allocation instead of growing copies.
  std::size_t ahead = 0;
  for (const auto& e : encoded) ahead += e.size();
  if (ahead > 0) out.reserve(ahead + 1024 * (encoded.size() + 1));
  bool v89 = false;
  for (const auto& f : images_) v89 = v89 || f->GetVersion() >= 2;
  PutSignature(out, v89);

  LogicalScreenDescriptor& sd = header_.Descriptor();
  const GIFGlobalColorMap& global = header_.ColorMap();
  if (global.Empty()) {
    sd.PackedFields = kColorResolution8 | 7;  // no table; size bits as the model writes them
  } else {
    const int b = global.BitsPerPixel();
    sd.PackedFields = static_cast<std::uint8_t>(kColorTableFlag + (global.Optimized() ? kScreenSortFlag : 0) + 16 * (b - 1) + (b - 1));
  }
  PutScreenDescriptor(out, sd);
  if (!global.Empty()) PutColorTable(out, global);

  const int imageBits = BitsPerPixel();
  for (std::size_t i = 0; i < images_.items_.size(); ++i) {
    GIFFrame& f = *images_.items_[i];
    for (const auto& e : f.Extensions()) e->SaveToBytes(out);
    if (f.Empty()) continue;
    if (f.Data().size() < static_cast<std::size_t>(f.Width()) * static_cast<std::size_t>(f.Height()))
      Warning(gsError, ErrorCode::BadImageSize);

    ImageDescriptor& d = f.Descriptor();
    const GIFLocalColorMap& local = f.ColorMap();
    d.PackedFields &= kInterlaceFlag | 0x10;  // the table bits are set below; a reserved bit as read
    if (!local.Empty())
      d.PackedFields = static_cast<std::uint8_t>(d.PackedFields + kColorTableFlag + (local.Optimized() ? kImageSortFlag : 0) +
                                                 (local.BitsPerPixel() - 1));
    PutImageDescriptor(out, d);
    if (!local.Empty()) PutColorTable(out, local);

    if (i < encoded.size() && !encoded[i].empty()) {
      out.insert(out.end(), encoded[i].begin(), encoded[i].end());
      continue;
    }
    try {
      PutImageData(out, f, imageBits);
    } catch (const CodecError& e) {
      Report(gsError, e);
    }
  }
  PutTrailer(out);
  return out;
}

void GIFImage::SaveToStream(std::ostream& stream) {
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw CodecError(ErrorCode::WriteFailed);
}

void GIFImage::SaveToFile(const std::string& fileName) { SaveToFile(fileName, EncodedFrames{}); }

void GIFImage::SaveToFile(const std::string& fileName, const EncodedFrames& encoded) {
  // Everything is encoded before the file is touched; the old file survives any failure.
  WriteFileReplacing(fileName, SaveToBytes(encoded));
}

} // namespace framora
