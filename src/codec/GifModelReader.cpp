/*
 * Loads a GIFImage from a file or a stream. It reads the bytes under a size limit and a signature
 * check, and GifStructureReader walks them with model options into a RawImage. buildModel then
 * turns that RawImage into frames, extensions and maps. After a parse error, whatever was read is
 * still built into the image before the error is reported and rethrown. Stream loads leave the
 * stream just past the bytes the blocks used, or back at the start on failure.
 */
#include "codec/GifModelReader.h"

#include "codec/GifStructureReader.h"
#include "codec/InputFile.h"

#include <string>

namespace framora {

namespace {

std::string bytesToString(const std::uint8_t* p, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Builds the model from what the block walk delivered (all of it, or what came before an error).
void buildModel(GIFImage& image, gif::RawImage& raw) {
  image.Header().Descriptor() = raw.screen;
  // Takes the version from bytes 3..5 of the stored six-byte signature, so "GIF89a" gives "89a".
  image.Header().Version = std::string(raw.signature + 3, 3);
  image.GlobalColorMap().Assign(raw.globalTable);

  for (gif::RawFrame& rf : raw.frames) {
    // A raw frame with neither pixels nor extensions is dropped. This includes an image whose data
    // was skipped because of a bad code size.
    if (!rf.hasPixels && rf.extensions.empty()) continue;
    GIFFrame& frame = GIFFrame::Create(image);
    for (const gif::RawExtension& re : rf.extensions) {
      switch (re.label) {
      case gif::kLabelGraphicControl: {
        GIFGraphicControlExtension::Create(frame).Rec() = re.gc;
        break;
      }
      case gif::kLabelPlainText:
        GIFTextExtension::Create(frame, re.subBlocks);
        break;
      case gif::kLabelComment:
        GIFCommentExtension::Create(frame, re.subBlocks);
        break;
      case gif::kLabelApplication:
        if (re.loop) {
          auto& loop = GIFAppExtNSLoop::Create(frame);
          // The identifier and authentication arrays are zero-initialised, so shorter fields reach
          // the model zero-padded to 8 and 3 bytes.
          loop.Identifier = bytesToString(re.identifier.data(), 8);
          loop.Authentication = bytesToString(re.authentication.data(), 3);
          loop.SetLoops(re.loops);
          loop.SetBufferSize(re.bufferSize);
        } else {
          GIFUnknownAppExtension::Create(frame, bytesToString(re.identifier.data(), 8),
                                         bytesToString(re.authentication.data(), 3), re.subBlocks);
        }
        break;
      // read() throws on any label it does not know, so this case is not reached from its output.
      default:
        break;
      }
    }
    // A frame of extensions only, such as a comment just before the trailer, keeps its default
    // descriptor.
    if (!rf.hasImage) continue;
    // SetPixelData validates the size against the data. The full descriptor is then copied over
    // it, adding Left, Top and PackedFields with the same width and height.
    if (rf.hasPixels) frame.SetPixelData(rf.descriptor.Width, rf.descriptor.Height, std::move(rf.pixels));
    frame.Descriptor() = rf.descriptor;
    frame.ColorMap().Assign(rf.localTable);
    if (rf.hasPixels) image.GrowScreenFor(frame);
  }
}

InputRules gifInput(const Limits& limits) {
  InputRules rules;
  rules.maxBytes = limits.maxFileBytes();
  rules.headBytes = gif::kSignatureBytes;
  // CheckSignature throws only when at least kSignatureBytes are present. Shorter input is left
  // for read() to reject.
  rules.checkHead = [](const std::uint8_t* head, std::size_t size) {
    gif::CheckSignature(head, size);
  };
  return rules;
}

// Clears the image and reads the bytes into it; the bytes the blocks took.
std::size_t parseInto(GIFImage& image, const std::vector<std::uint8_t>& bytes) {
  // The image is cleared first, so after a failure it holds only what this parse produced.
  image.Clear();
  gif::RawImage raw;
  gif::GifStructureReader reader(gif::ReaderOptions::Model(image.limits), [&image](Severity s, const CodecError& m) {
    // Reader warnings pass straight to OnWarning. Errors are not passed here: they arrive as
    // exceptions and are reported once in the catch below.
    if (s != gsError && image.OnWarning) image.OnWarning(s, m);
  });
  try {
    reader.read(bytes.data(), bytes.size(), raw);
  } catch (const CodecError& e) {
    // The frames read before the error are still built into the image.
    buildModel(image, raw);
    image.Report(gsError, e);
    throw;
  }
  buildModel(image, raw);
  return raw.consumed;
}

} // namespace

void GIFImage::LoadFromFile(const std::string& fileName) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadInputFile(fileName, gifInput(limits));
  } catch (const CodecFileError& e) {
    // A file error only notifies OnWarning and leaves the current content. Any other read error
    // clears the image and reports it.
    if (OnWarning) OnWarning(gsError, e);
    throw;  // the content stays
  } catch (const CodecError& e) {
    Clear();
    Report(gsError, e);
    throw;
  }
  parseInto(*this, bytes);
}

void GIFImage::LoadFromStream(std::istream& stream) {
  // tellg gives -1 on a stream that cannot report its position. In that case rewind only resets
  // the state flags.
  const std::istream::pos_type start = stream.tellg();
  auto rewind = [&](std::size_t consumed) {
    // Clearing eof and fail first lets the following seekg work.
    stream.clear();
    if (start != std::istream::pos_type(-1)) stream.seekg(start + static_cast<std::streamoff>(consumed));
  };
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadInputStream(stream, gifInput(limits));
  } catch (const CodecError& e) {
    Clear();
    rewind(0);
    Report(gsError, e);
    throw;
  }
  try {
    // With start at 100 and 250 bytes consumed, the stream is left at 350, so data after the GIF
    // stays unread.
    rewind(parseInto(*this, bytes));
  } catch (...) {
    rewind(0);
    throw;
  }
}

Bitmap FrameToBitmap(const GIFFrame& frame) {
  // The missing-table warning comes before the empty check, so an empty frame with no map still
  // reports it.
  if (frame.ColorMap().Empty() && frame.Image().GlobalColorMap().Empty())
    frame.Image().Warning(gsError, ErrorCode::NoColorTable);
  if (frame.Empty()) return Bitmap();
  Bitmap bmp(frame.Width(), frame.Height(), 8);
  bmp.palette() = frame.ActiveColorMap().Data();
  const auto& src = frame.Data();
  // Copies no more than the smaller of the two sizes, so pixel data shorter than Width × Height
  // leaves the rest of the bitmap as constructed.
  std::copy(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(std::min(src.size(), bmp.data().size())),
            bmp.data().begin());
  return bmp;
}

} // namespace framora
