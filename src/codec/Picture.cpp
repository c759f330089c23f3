/*
 * Maps file extensions and leading bytes to picture kinds through one table of formats, and loads
 * a file or a block of memory into a Picture with that table's decoders. LoadFromFile picks the
 * kind from the extension and bounds the read by the largest file that kind could need. A check of
 * the first 64 bytes rejects a start the decoder would refuse before the rest is read.
 * LoadFromMemory decodes and replaces the picture's state only after decoding has succeeded, and
 * GIF bypasses the table's decoder and is kept whole as a GifPicture. PictureSizeFromHeader reads
 * a PNG, BMP or JPEG size from the first 64 KB without decoding.
 */
#include "codec/Picture.h"

#include "codec/BmpFile.h"
#include "codec/Error.h"
#include "codec/GifStructureReader.h"
#include "codec/InputFile.h"
#include "codec/PictureDecoders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace framora {

namespace {

// False whenever the data is too short for the signature at that offset, so a short buffer is
// never read past n; the ACON check at offset 8, for example, needs at least 12 bytes.
bool starts(const std::uint8_t* d, std::size_t n, const char* sig, std::size_t len, std::size_t at = 0) {
  return n >= at + len && std::memcmp(d + at, sig, len) == 0;
}

// One row per format the picture loader knows: its extensions, whether the open dialogs and
// drops offer it, its signature (exact), a start its decoder might still take (at least as
// lenient as the decoder, which gives its own error for the others), and its decoder.
struct PictureFormat {
  Picture::Kind kind;
  std::vector<std::string_view> extensions;
  bool offered;
  bool (*sniff)(const std::uint8_t* d, std::size_t n);
  bool (*plausible)(const std::uint8_t* d, std::size_t n);
  framora::Bitmap (*decode)(const std::uint8_t* d, std::size_t n, const Limits& limits, std::string& warning);
};

// Built once on first use. Sniff tries the rows in this order and takes the first match, so the
// metafile row, whose EMF signature sits at offset 40, is tried last. Ole has no row: it stands
// for recognising by content.
const std::vector<PictureFormat>& Formats() {
  using K = Picture::Kind;
  using D = const std::uint8_t*;
  using N = std::size_t;
  static const std::vector<PictureFormat> formats = {
      {K::Bitmap, {"bmp"}, true, [](D d, N n) { return starts(d, n, "BM", 2); }, [](D d, N n) { return starts(d, n, "BM", 2); },
       [](D d, N n, const Limits& l, std::string&) { return DecodeBmp(d, n, l); }},
      // GIF pictures are decoded by the picture itself (it keeps the whole animation).
      {K::Gif, {"gif"}, true, [](D d, N n) { return starts(d, n, "GIF8", 4); }, [](D d, N n) { return gif::HasSignature(d, n); },
       nullptr},
      {K::Png, {"png"}, true, [](D d, N n) { return starts(d, n, "\x89PNG\r\n\x1a\n", 8); },
       [](D d, N n) { return starts(d, n, "\x89PNG\r\n\x1a\n", 8); },
       [](D d, N n, const Limits& l, std::string&) { return DecodePng(d, n, l); }},
      {K::Jpeg, {"jpg", "jpeg"}, true, [](D d, N n) { return starts(d, n, "\xFF\xD8\xFF", 3); },
       [](D d, N n) { return starts(d, n, "\xFF\xD8", 2); },
       [](D d, N n, const Limits& l, std::string& warning) { return DecodeJpeg(d, n, &warning, l); }},
      {K::Tiff, {"tif", "tiff"}, true, [](D d, N n) { return starts(d, n, "II*\0", 4) || starts(d, n, "MM\0*", 4); },
       [](D d, N n) { return starts(d, n, "II", 2) || starts(d, n, "MM", 2); },
       [](D d, N n, const Limits& l, std::string&) { return DecodeTiff(d, n, l); }},
      {K::Icon, {"ico"}, true, [](D d, N n) { return starts(d, n, "\0\0\1\0", 4) || starts(d, n, "\0\0\2\0", 4); },
       [](D d, N n) { return starts(d, n, "\0\0\1\0", 4) || starts(d, n, "\0\0\2\0", 4); },
       [](D d, N n, const Limits& l, std::string&) { return DecodeIco(d, n, l); }},
      {K::AnimatedCursor, {"ani"}, false, [](D d, N n) { return starts(d, n, "RIFF", 4) && starts(d, n, "ACON", 4, 8); },
       [](D d, N n) { return starts(d, n, "RIFF", 4) && starts(d, n, "ACON", 4, 8); },
       [](D d, N n, const Limits& l, std::string&) { return DecodeAni(d, n, l); }},
      // Recognised, but there is no metafile decoder.
      {K::Metafile, {"wmf", "emf"}, false,
       [](D d, N n) { return starts(d, n, "\xD7\xCD\xC6\x9A", 4) || starts(d, n, "\x01\0\x09\0", 4) || starts(d, n, " EMF", 4, 40); },
       [](D, N) { return true; },
       [](D, N, const Limits&, std::string&) -> framora::Bitmap { throw CodecError(ErrorCode::NoMetafileDecoder, {""}); }},
  };
  return formats;
}

// Null for kinds without a row (None, Ole); LoadFromMemory treats that as unrecognised,
// PlausibleStart as nothing to object to.
const PictureFormat* FormatOf(Picture::Kind kind) {
  for (const PictureFormat& f : Formats())
    if (f.kind == kind) return &f;
  return nullptr;
}

std::string lower(std::string s) {
  // Each byte goes through unsigned char, as std::tolower needs for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Whether the first bytes can start a file of the kind.
bool PlausibleStart(Picture::Kind kind, const std::uint8_t* d, std::size_t n) {
  // A name without an extension is plausible only when its first bytes match some row's sniff
  // signature.
  if (kind == Picture::Kind::Ole) return Picture::Sniff(d, n) != Picture::Kind::None;
  const PictureFormat* format = FormatOf(kind);
  return !format || format->plausible(d, n);
}

// Bytes a file of the kind may have at most, from the largest picture the decoders take: 4 a
// pixel for BMP (no row or run takes more), 16 for the others (four 32-bit samples stored
// uncompressed), the GIF readers' own bound for GIF; plus room for headers and metadata.
std::size_t MaxFileBytes(Picture::Kind kind, const Limits& limits) {
  // A 1 MiB allowance for headers and metadata on top of the pixel bound.
  constexpr std::size_t kHeaders = std::size_t{1} << 20;
  switch (kind) {
  case Picture::Kind::Gif: return limits.maxFileBytes();
  case Picture::Kind::Bitmap: return MaxBmpFileBytes(limits);
  // Ole may turn out to be any kind, so it gets the larger of the GIF bound and the general one.
  case Picture::Kind::Ole: return std::max(limits.maxFileBytes(), 16 * limits.maxFramePixels + kHeaders);
  default: return 16 * limits.maxFramePixels + kHeaders;
  }
}

} // namespace

Picture::Kind Picture::KindForExtension(const std::string& extension) {
  // Ole defers the choice of kind to Sniff at load time.
  if (extension.empty()) return Kind::Ole;
  const std::string ext = lower(extension);
  for (const PictureFormat& f : Formats())
    for (const std::string_view e : f.extensions)
      if (e == ext) return f.kind;
  // The message carries the extension as given, not lower-cased.
  throw CodecError(ErrorCode::UnknownFileExtension, {extension});
}

Picture::Kind Picture::Sniff(const std::uint8_t* d, std::size_t n) {
  for (const PictureFormat& f : Formats())
    if (f.sniff(d, n)) return f.kind;
  return Kind::None;
}

std::vector<std::string> Picture::OfferedExtensions() {
  std::vector<std::string> out;
  for (const PictureFormat& f : Formats())
    if (f.offered) out.insert(out.end(), f.extensions.begin(), f.extensions.end());
  return out;
}

void Picture::LoadFromFile(const std::string& fileName) {
  AsOrigin(ErrorOrigin::PictureLoader, [&] {
    const std::filesystem::path path(fileName);
    // path::extension keeps the leading dot ('.PNG' for 'a.PNG'); it is stripped so the table's
    // dot-less names match.
    std::string ext = path.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    const Kind kind = KindForExtension(ext);
    // Refused before the file is opened, and the error names the extension.
    if (kind == Kind::Metafile)
      throw CodecError(ErrorCode::NoMetafileDecoder, {ext});
    InputRules rules;
    rules.maxBytes = MaxFileBytes(kind, limits);
    rules.headBytes = 64;
    // A start the decoder refuses is refused before the rest is read, with the decoder's error.
    rules.checkHead = [kind, this](const std::uint8_t* head, std::size_t size) {
      if (PlausibleStart(kind, head, size)) return;
      Picture probe;
      probe.limits = limits;
      probe.LoadFromMemory(head, size, kind);
    };
    const std::vector<std::uint8_t> bytes = ReadInputFile(fileName, rules);
    LoadFromMemory(bytes.data(), bytes.size(), kind);
  });
}

void Picture::LoadFromMemory(const std::uint8_t* data, std::size_t size, Kind kind) {
  AsOrigin(ErrorOrigin::PictureLoader, [&] {
    if (kind == Kind::Ole) {
      // Ole is resolved once here; from then on kind holds a kind of the table or None.
      kind = Sniff(data, size);
      if (kind == Kind::None) throw CodecError(ErrorCode::UnrecognizedFormat);
    }
    // Build the new picture completely before replacing the old one.
    framora::Bitmap bmp;
    std::shared_ptr<GifPicture> gif;
    std::string warning;
    const PictureFormat* format = FormatOf(kind);
    if (!format) throw CodecError(ErrorCode::UnrecognizedFormat);
    // The GIF row has no decoder: the whole animation is parsed into a GifPicture, and its first
    // image becomes the bitmap.
    if (kind == Kind::Gif) {
      gif = std::make_shared<GifPicture>();
      gif->LoadFromMemory(data, size, limits);
      bmp = gif->ToBitmap();
    } else {
      bmp = format->decode(data, size, limits, warning);
    }
    // Reached only when decoding has not thrown, so a failed load leaves all four members as they
    // were; for non-GIF kinds gif is null, so gif_ is reset.
    bitmap_ = std::move(bmp);
    gif_ = std::move(gif);
    warning_ = std::move(warning);
    kind_ = kind;
  });
}

void Picture::Clear() {
  kind_ = Kind::None;
  bitmap_ = framora::Bitmap();
  gif_.reset();
  warning_.clear();
}

// A GIF reports its logical screen size, which may differ from its first image's bitmap.
int Picture::Width() const { return gif_ ? gif_->Width() : bitmap_.width(); }
int Picture::Height() const { return gif_ ? gif_->Height() : bitmap_.height(); }

} // namespace framora

namespace framora {

std::optional<std::pair<int, int>> PictureSizeFromHeader(const std::string& fileName) {
  // Nullopt for a file that cannot be opened; only the first 64 KB are read, and head shrinks to
  // what fread returned.
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> head(64 * 1024);
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  const auto be16 = [&](std::size_t i) { return (head[i] << 8) | head[i + 1]; };
  const auto be32 = [&](std::size_t i) {
    return static_cast<std::int64_t>((std::uint32_t(head[i]) << 24) | (head[i + 1] << 16) | (head[i + 2] << 8) | head[i + 3]);
  };
  const auto le32 = [&](std::size_t i) {
    return static_cast<std::int32_t>(head[i] | (head[i + 1] << 8) | (head[i + 2] << 16) | (std::uint32_t(head[i + 3]) << 24));
  };
  // Zero, negative and above-65535 sizes give nullopt, so a misread header yields no size rather
  // than a wild one.
  const auto sane = [](std::int64_t w, std::int64_t h) -> std::optional<std::pair<int, int>> {
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
  };
  const Picture::Kind kind = Picture::Sniff(head.data(), head.size());
  // IHDR must be the first chunk, its type at byte 12 after the 8-byte signature and the length;
  // width and height are big-endian at 16 and 20.
  if (kind == Picture::Kind::Png && head.size() >= 24 && std::memcmp(head.data() + 12, "IHDR", 4) == 0)
    return sane(be32(16), be32(20));
  if (kind == Picture::Kind::Bitmap && head.size() >= 26) {
    const std::int32_t headerSize = le32(14);
    // A 12-byte core header holds 16-bit width and height at 18 and 20.
    if (headerSize == 12) return sane(head[18] | (head[19] << 8), head[20] | (head[21] << 8));
    if (headerSize >= 40) {
      // In a header of 40 bytes or more the height is signed, negative for a top-down picture, so
      // its magnitude is used: -480 gives 480.
      const std::int64_t h = le32(22);
      return sane(le32(18), h < 0 ? -h : h);
    }
    return std::nullopt;
  }
  if (kind == Picture::Kind::Jpeg) {
    // Markers up to the first start of frame (SOF0..SOF15 less DHT, JPG and DAC).
    for (std::size_t i = 2; i + 9 < head.size();) {
      if (head[i] != 0xFF) return std::nullopt;
      const int marker = head[i + 1];
      // 0xFF fill bytes before a marker are skipped one at a time.
      if (marker == 0xFF) {
        ++i;
        continue;
      }
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return sane(be16(i + 7), be16(i + 5));
      // SOI and RST markers have no length field.
      if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
        i += 2;
        continue;
      }
      // Other markers are skipped with their length, which counts its own two bytes; a segment
      // running past the head ends the walk with nullopt.
      i += 2 + static_cast<std::size_t>(be16(i + 2));
    }
  }
  return std::nullopt;
}

} // namespace framora
